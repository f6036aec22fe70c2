#pragma once

// GIF pictures through giflib, row by row into the size they are shown at,
// as the PNG decoder does: Qt's reader makes the whole picture first, then
// scales it. Only the first frame is shown, as a photo viewer shows an
// animated GIF, laid on its logical screen: where the frame does not
// cover the screen, or its pixels are transparent, the screen is white, as
// the picture area is. A frame reaching past the screen is cut at its edge.
// An interlaced frame, whose rows arrive in four passes, is held as its
// colour indexes (a byte a pixel) until its last pass has come.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class GifDecoder {
public:
    // The size of the logical screen that data announces. Throws Error
    // when the data is no GIF or announces a screen beyond the decode
    // limits.
    static QSize readSize(const QByteArray& data);

    // Decodes the first frame of data onto its screen, reduced to target
    // where that is smaller than the screen (the screen's size when target
    // is empty or larger): in QImage::Format_RGB32 when reduced, in
    // QImage::Format_RGB888 at full size. Returns false, with the
    // reason in *error, when the data is no GIF, announces a screen or a
    // frame beyond the decode limits, holds no frame, or is damaged or cut
    // short.
    static bool decode(const QByteArray& data, const QSize& target, QImage* image, QString* error);
};

} // namespace velkar
