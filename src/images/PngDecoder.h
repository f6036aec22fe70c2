#pragma once

// PNG pictures through libpng, row by row into the size they are shown at:
// a reduced picture costs its own rows and a few rows of the file, never
// the whole picture (Qt's reader makes the whole picture first, then scales
// it, and a 58-megapixel file of a few hundred kilobytes cost half a
// gigabyte to show). Each shown pixel is the average of the area it
// covers. An interlaced file, whose rows arrive in seven passes, is decoded
// whole and reduced in place: never more than the whole picture at four
// bytes a pixel.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class PngDecoder {
public:
    // Decodes data, reduced to target where that is smaller than the stored
    // size (its stored size when target is empty or larger), laid on white
    // as the picture area is, in QImage::Format_RGB32. 16-bit samples are
    // rounded to 8 bits, palettes and grey expanded. Returns false, with
    // libpng's reason in *error, when the data is no PNG, announces a
    // picture beyond the decode limits, or is damaged or cut short.
    static bool decode(const QByteArray& data, const QSize& target, QImage* image, QString* error);
};

} // namespace velkar
