#pragma once

// TIFF pictures through libtiff, a band of rows at a time (a strip's or a
// row of tiles' worth) into the size they are shown at, each shown pixel
// the average of the area it covers: a reduced picture costs its own rows
// and one band, where Qt's reader made the whole picture first. The first
// page only, turned upright by its orientation tag. Every layout libtiff's
// RGBA interface reads (grey, palette, RGB, CMYK, YCbCr, 16-bit samples,
// alpha, strips and tiles); a transparent picture is laid on white.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class TiffDecoder {
public:
    // Decodes data, reduced to target (an upright size) where that is
    // smaller than the picture, in QImage::Format_RGB32. A file damaged in
    // its picture data gives what could be read, as libjpeg's path does.
    // Returns false, with libtiff's reason in *error, when the data is no
    // TIFF, announces a picture beyond the decode limits, or has a layout
    // libtiff cannot read.
    static bool decode(const QByteArray& data, const QSize& target, QImage* image, QString* error);
};

} // namespace velkar
