#pragma once

// Lets a status sink receive what a picture area says, as the main window's
// status bar does, for the tests and benchmarks that make an area alone.

#include "app/PictureArea.h"
#include "core/StatusSink.h"

#include <QObject>

namespace velkar::test {

inline void sendStatusTo(PictureArea& area, StatusSink& sink) {
    QObject::connect(&area, &PictureArea::messageChanged, &area,
                     [&sink](const QString& text) { sink.showMessage(text); });
    QObject::connect(&area, &PictureArea::pictureTextChanged, &area, [&sink](const QString& text) {
        sink.setPanelText(StatusSink::Panel::Picture, text);
    });
}

} // namespace velkar::test
