#pragma once

// HEIC/HEIF and AVIF pictures through libheif: the file's primary image (a
// file may hold several, and a grid of tiles counts as one), with the
// rotation, mirror and crop stored in the file applied. Decoded from the
// file's bytes in memory, on whichever thread calls; libheif's own size
// limit and the program's decode limits are checked before any pixel is
// made.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class HeifDecoder {
public:
    // The upright size of the primary image. Throws Error when data is no
    // HEIF file libheif can read, or announces a picture beyond the limits.
    static QSize readSize(const QByteArray& data);

    // Decodes the primary image, reduced to target when that is smaller.
    // Returns false, with libheif's reason in *error, when nothing was
    // decoded.
    static bool decode(const QByteArray& data, const QSize& target, QImage* image, QString* error);

    // The primary image's first thumbnail (a phone stores one of some 320
    // pixels), decoded upright; null when there is none or it does not
    // decode.
    static QImage decodeThumbnail(const QByteArray& data);
};

} // namespace velkar
