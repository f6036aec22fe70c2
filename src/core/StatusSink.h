#pragma once

// Where the logic below the windows writes the status bar's three panels.
// The main window writes them to its status bar; tests record them.

#include <QString>

namespace velkar {

class StatusSink {
public:
    enum Panel { Panel::Position = 0, Panel::Picture = 1, Panel::Message = 2 };
    virtual ~StatusSink() = default;
    virtual void setPanelText(Panel panel, const QString& text) = 0;
    virtual QString panelText(Panel panel) const = 0;

    void showMessage(const QString& text) { setPanelText(Panel::Message, text); }
};

// A status sink that only keeps the texts: for commands run without a
// window, and for tests.
class MemoryStatusSink : public StatusSink {
public:
    void setPanelText(Panel panel, const QString& text) override { m_texts[panel] = text; }
    QString panelText(Panel panel) const override { return m_texts[panel]; }

private:
    QString m_texts[3];
};

} // namespace velkar
