#pragma once

// JPEG decoding on libjpeg: the header alone (for the size a picture takes
// before it is decoded), and the whole picture straight into the rows of a
// QImage, reduced inside libjpeg's inverse DCT, with the speed and gray-scale
// settings and the progress monitor.
//
// libjpeg reports a fatal error by calling an exit routine that must not
// return. Ours jumps back with longjmp into one small function whose frame,
// like every libjpeg frame in between, holds plain data only; the error is
// then handed on as libjpeg's message code. Warnings (a file that ends early,
// stray bytes) are ignored: libjpeg fills in what is missing.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace velkar {

class JpegProgress;

struct JpegSettings {
    quint8 scale = 0;       // reduction by 2 to the power of scale, 0..3
    bool speed = false;     // JDCT_IFAST, no two-pass quantization, ordered dither
    bool grayScale = false; // JCS_GRAYSCALE output
    // 1..8: decoded at scaleEighths/8 in place of scale (fit to the window)
    quint8 scaleEighths = 0;
    bool operator==(const JpegSettings&) const = default;
};

// A header announcing more pixels than this is refused like a damaged file:
// decoding it would take gigabytes for a picture nobody can look at. 268
// megapixels: well above any camera's picture.
inline constexpr qint64 MaxPicturePixels = qint64(16384) * 16384;

// The message code of a decode stopped through its progress monitor's
// cancel flag; no libjpeg message has it.
inline constexpr int AbandonedMessageCode = -1;

struct JpegHeader {
    QSize imageSize;  // as stored in the file
    QSize outputSize; // as decoded with the settings given
};

struct JpegResult {
    bool ok = true;
    int messageCode = 0; // libjpeg's message code of the error when !ok
};

class JpegDecoder {
public:
    // Reads the header of data and the size it decodes to under settings.
    static JpegResult readHeader(const QByteArray& data, const JpegSettings& settings,
                                 JpegHeader* header);

    // Decodes data into *image: Format_RGB888 for colour, Format_Grayscale8
    // for gray (CMYK files become Format_RGB32 in colour). progress may be
    // null; its monitor is fed by libjpeg, start and end are the caller's.
    // After a failure *image holds the rows decoded so far, the rest white,
    // or is null when the failure came before the size was known.
    static JpegResult decode(const QByteArray& data, const JpegSettings& settings,
                             JpegProgress* progress, QImage* image);
};

} // namespace velkar
