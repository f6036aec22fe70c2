#pragma once

// A status sink that keeps every text the message panel was given, in order.

#include "core/StatusSink.h"

#include <QString>
#include <QStringList>

namespace velkar::test {

class RecordingStatusSink : public MemoryStatusSink {
public:
    void setPanelText(Panel panel, const QString& text) override {
        if (panel == Panel::Message)
            messages.append(text);
        MemoryStatusSink::setPanelText(panel, text);
    }
    QStringList messages;
};

} // namespace velkar::test
