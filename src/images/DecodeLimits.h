#pragma once

// What decoding one picture may cost, the same for every kind: the pixel
// count a header may announce and the bytes its decoded rows may take. A
// damaged or forged file is refused against these before anything of its
// size is allocated.

#include "images/JpegDecoder.h"

#include <QSize>

namespace velkar {

// The decoded rows of a picture of another kind than JPEG count at four
// bytes a pixel (what Qt's readers, libpng's and libtiff's rows as the
// program asks for them and libheif's RGBA output make), within
// the budget a JPEG picture's decoding gets: 58 megapixels.
inline constexpr qint64 MaxDecodedPictureBytes = MaxMultiScanDecodeBytes;
inline constexpr qint64 DecodedBytesPerPixel = 4;

// A picture whose announced size is empty or beyond the bounds above.
inline bool isWithinDecodeLimits(const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels <= MaxPicturePixels && pixels * DecodedBytesPerPixel <= MaxDecodedPictureBytes;
}

// The size a picture decodes to under a fixed scale index (reduced by 2 to
// the power of scale, rounded up as libjpeg does).
inline QSize reducedSize(const QSize& full, int scale) {
    const int d = 1 << qBound(0, scale, 3);
    return QSize((full.width() + d - 1) / d, (full.height() + d - 1) / d);
}

} // namespace velkar
