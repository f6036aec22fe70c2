#pragma once

// The help window: shows the program's HTML help file at a topic anchor
// ("410" the destination dialog, "420" the behaviour settings). The file
// beside the program is used when it exists, so that it can be updated or
// translated without a new build; otherwise the copy built into the program.

#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace velkar {

class ProgramPaths;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // helpFile: the help file beside the program; it need not exist.
    explicit HelpViewer(const QString& helpFile, QWidget* parent = nullptr);
    ~HelpViewer() override;

    // The help file of a program: named after it, extension ".html".
    static QString helpFileFor(const ProgramPaths& paths);
    // The help file built into the program.
    static QString embeddedHelpFile();

    // The document shown: the file beside the program when it exists, else
    // the built-in one.
    QUrl documentUrl() const;

    // Shows the window at the topic's anchor; an empty anchor shows the
    // contents page (the top of the file).
    void showTopic(const QString& anchor);
    void showContents() { showTopic(QString()); }

    QTextBrowser* browser() const { return m_browser; }

private:
    QString m_helpFile;
    QTextBrowser* m_browser = nullptr;
};

} // namespace velkar
