#pragma once

// Makes the thumbnail of one picture file, upright, at most edge pixels a
// side, on whichever thread calls it. A JPEG picture's thumbnail comes from
// the thumbnail in its EXIF block when that one is at least edge pixels on
// its long side (no decoding of the picture at all); otherwise from a
// decoding reduced inside libjpeg to the smallest eighth that still gives
// edge pixels (1/8 for any camera's photo). Other kinds load as the main
// view loads them.

#include <QImage>
#include <QString>

namespace velkar {

struct MadeThumbnail {
    QImage image; // null when the file could not be read as a picture
    bool fromExif = false;
};

class ThumbnailMaker {
public:
    static MadeThumbnail make(const QString& path, int edge);
    // The EXIF thumbnail of a JPEG file's data, as stored (not turned); null
    // when there is none or it does not decode.
    static QImage exifThumbnail(const QByteArray& jpegData);
    // The eighths (1..8) that reduce a picture with long side longSide to
    // the smallest size that still has edge pixels on that side.
    static int scaleEighthsFor(int longSide, int edge);
};

} // namespace velkar
