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
#include <QRect>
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

// What decoding a picture of several scans (a progressive one) may take:
// libjpeg holds all of it as coefficients, and the rows of the picture are
// made beside them. 224 MiB: a 6000 x 4000 progressive photo with colour at
// full resolution needs 207 MiB at full size, and the program with it stays
// under 300 MB. A single-scan picture needs only its rows.
inline constexpr qint64 MaxMultiScanDecodeBytes = qint64(224) << 20;

// More scans than any encoder writes (libjpeg's own progression has at most
// 18 for the pictures decoded here). Each scan passes over the whole
// picture, so a small file with thousands of them costs minutes.
inline constexpr int MaxJpegScans = 100;

// What a single-scan file must spend on each 8 x 8 block of each component
// before the program makes rows for it beyond MaxMultiScanDecodeBytes: a
// picture of one flat colour takes about 5 bits a block, photographs 10 to
// 100. So a file under 1 MB can never make the program allocate more than
// the budget, however large a picture it announces, while real photos up to
// MaxPicturePixels decode at every scale.
inline constexpr int MinBitsPerBlockOfLargePicture = 5;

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
    // or is null when the failure came before any row was made: a damaged
    // header, or a picture refused for what it would cost (a multi-scan
    // file too small to hold the picture it announces, JERR_INPUT_EOF; one
    // over MaxMultiScanDecodeBytes, JERR_NO_BACKING_STORE; a single-scan file
    // whose rows would pass that budget and that spends fewer than
    // MinBitsPerBlockOfLargePicture bits a block, JERR_INPUT_EOF). A file of more
    // than MaxJpegScans scans fails with JERR_BAD_PROGRESSION.
    static JpegResult decode(const QByteArray& data, const JpegSettings& settings,
                             JpegProgress* progress, QImage* image);

    // Decodes only region, in output pixels at settings' scale, as decode
    // does the whole picture: *image holds the same pixels as the whole
    // decoded and then cropped to region (clipped to the picture), but
    // libjpeg makes only the iMCU columns the region touches and skips the
    // rows above it, and stops below it. A region outside the picture fails
    // with JERR_BAD_CROP_SPEC. An invalid region decodes the whole picture.
    static JpegResult decodeRegion(const QByteArray& data, const JpegSettings& settings,
                                   const QRect& region, JpegProgress* progress, QImage* image);
};

} // namespace velkar
