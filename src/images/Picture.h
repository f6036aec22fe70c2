#pragma once

// The picture the window shows: nothing, a bitmap, a JPEG picture, or a
// picture of another kind decoded on demand. A JPEG picture (also a camera
// RAW file's embedded preview) and an encoded one keep their compressed data
// and are decoded only when first drawn, with the decoding settings they
// hold then; until then their size is known from the header, so the window
// can make room for them at once.

#include "images/JpegDecoder.h"
#include "images/VideoPoster.h"
#include "util/PictureKind.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <optional>

namespace velkar {

class JpegProgress;

class Picture {
public:
    // Bitmap: pixels read at load (BMP). Jpeg: decoded by libjpeg from its
    // data. Encoded: PNG, GIF, WebP, TIFF, HEIC/HEIF or AVIF data, decoded
    // by Qt's readers or libheif. Video: a clip's poster frame, decoded at
    // load and converted to the size shown when decoded.
    enum class Kind { None, Bitmap, Jpeg, Encoded, Video };

    Picture() = default;

    // Loads the file at path by its extension, letter case ignored (see
    // PictureKind.h): ".JPG" and ".JPEG" are JPEG pictures read by libjpeg;
    // a camera RAW file gives its embedded JPEG preview; PNG, GIF, WebP,
    // TIFF, HEIC/HEIF and AVIF files are read whole and only their header
    // is looked at; a video's poster frame is read and decoded (VideoPoster),
    // and only made a picture of at the size shown when the picture is
    // decoded; every other extension names a format for QImageReader,
    // read at once. No reader may guess another format from the content.
    // Throws Error when the file is missing, not a regular file, damaged, of
    // no known kind, or announces a picture beyond the decode limits
    // (DecodeLimits.h), and when cancel is set while the file is read. The
    // file is read through PictureFileReader::current(), never past the
    // bound of its kind: call it on a worker.
    static Picture load(const QString& path, const std::atomic_bool* cancel = nullptr);
    // The file at path would be decoded on demand (off the window thread),
    // not read whole at load: every kind but the bitmap.
    static bool decodesOnDemand(const QString& path);
    // The file at path decodes on every core by itself (a HEIC photo's
    // tiles side by side): a second decode beside it only slows it down.
    static bool decodesOnEveryCore(const QString& path);

    Kind kind() const { return m_kind; }
    bool isJpeg() const { return m_kind == Kind::Jpeg; }
    // A video shown by its poster frame, with its length, size and codec.
    bool isVideo() const { return m_kind == Kind::Video; }
    const VideoFacts& videoFacts() const { return m_videoFacts; }
    // The kind of file the picture came from (a Jpeg picture may be a RAW's
    // preview).
    PictureKind fileKind() const { return m_fileKind; }
    // The size the picture takes on screen: a bitmap's own size, a JPEG
    // picture's decoded size under its settings (known before decoding),
    // upright as its EXIF orientation says.
    QSize size() const { return m_size; }
    // A bitmap, or the decoded picture turned upright (null until
    // decoded, and after a decode that made nothing).
    const QImage& image() const { return m_image; }
    // The picture as decoded or loaded, before any fitting (it may share
    // its pixels with image()).
    const QImage& decodedImage() const { return m_source; }
    // The compressed data of a picture decoded on demand.
    const QByteArray& encodedData() const { return m_data; }
    // A JPEG picture's orientation, 1 to 8 as EXIF numbers them (a RAW
    // preview's is the RAW's); 1 for every other kind, which its decoder
    // turns upright itself.
    int orientation() const { return m_orientation; }

    // What a failed load leaves: a bitmap picture kept at its size and
    // filled with white, or else a new empty bitmap.
    void clearToBlank();

    const JpegSettings& jpegSettings() const { return m_settings; }
    // A JPEG picture takes the settings for its next decoding; a change
    // discards the decoded image and takes the new size from the header.
    // An encoded picture follows the scale (reduced like a JPEG picture,
    // unless it is fitted) and the gray scale; the speed is libjpeg's alone.
    // No effect on bitmaps.
    void setJpegSettings(const JpegSettings& settings);

    // Fits the picture to area: shown no larger than area, its aspect ratio
    // kept, never above its full size, reduced with a smooth filter. A JPEG
    // picture is decoded again, at the smallest M/8 scale that covers the
    // fitted size, only when what it decoded last is too small for it.
    // A picture that is fitted stays so until the next load.
    void setFitArea(const QSize& area);
    bool isFitted() const { return m_fitArea.isValid(); }
    QSize fitArea() const { return m_fitArea; }
    // The upright size at 100 %.
    QSize fullSize() const { return m_fullSize; }
    // The shown width as a percentage of the full width.
    int fitPercent() const;

    // A JPEG picture shown at a fixed scale decodes only region, in pixels
    // of the upright picture at that scale (clipped to it), in place of the
    // whole: image() then holds that part alone, and size() stays the
    // whole's. A picture whose decoded part covers region keeps it. Any
    // other picture, and a fitted one, ignores it. Changing the settings or
    // fitting goes back to the whole picture.
    void setRegion(const QRect& region);
    // The part image() holds (or will hold once decoded); invalid when it is
    // the whole picture.
    QRect region() const { return m_region; }
    // Where image()'s top-left pixel sits in the picture at its scale.
    QPoint imageOrigin() const { return m_region.isValid() ? m_region.topLeft() : QPoint(); }
    // Decoded, and the pixels of rect (in the picture at its scale) are in
    // image().
    bool shows(const QRect& rect) const {
        return !needsDecoding() && (!m_region.isValid() || m_region.contains(rect));
    }

    bool needsDecoding() const {
        return (m_kind == Kind::Jpeg || m_kind == Kind::Encoded || m_kind == Kind::Video) &&
               !m_decoded;
    }
    // Decodes a picture that needs it, with the starting and ending
    // reports around it (the ending one also after a failure, or when a
    // report throws). A failed decoding keeps the rows decoded so far, the
    // rest white, and counts as done, so that redrawing does not fail again.
    // One that failed before any row was made leaves the image null (the
    // picture keeps its size), to be drawn blank; so does every failed
    // decode of an encoded picture, whose result then has message code 0.
    JpegResult decode(JpegProgress& progress);

private:
    QImage shownImage() const;
    QImage decodeEncoded(QString* error) const;
    JpegResult decodeVideo(JpegProgress& progress);

    Kind m_kind = Kind::None;
    PictureKind m_fileKind = PictureKind::None;
    QSize m_size;
    QSize m_fullSize;
    QSize m_fitArea;
    QRect m_region;  // invalid: the whole picture
    QImage m_source; // as loaded or decoded, upright
    QImage m_image;  // as shown: the source, or its fitted reduction
    QByteArray m_data;
    JpegSettings m_settings;
    int m_orientation = 1;
    bool m_decoded = false;
    // A video's path, to read its poster again when it is wanted at another
    // size; the poster read at load until its first decode.
    QString m_videoPath;
    std::optional<VideoPoster> m_poster;
    VideoFacts m_videoFacts;
};

} // namespace velkar
