#pragma once

// The picture the window shows: nothing, a bitmap, or a JPEG picture. A JPEG
// picture keeps its compressed data and is decoded only when it is first
// drawn, with the decoding settings it holds then; until then its size is
// known from the header, so the window can make room for it at once.

#include "images/JpegDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class JpegProgress;

class Picture {
public:
    enum class Kind { None, Bitmap, Jpeg };

    Picture() = default;

    // Loads the file at path by its extension: ".JPG" and ".JPEG" (in any
    // letter case) are JPEG pictures, read by libjpeg; every other extension
    // names a format for QImageReader, which is not allowed to guess another
    // one from the content. Throws Error when the file is missing, damaged,
    // of no known kind, or announces more than MaxPicturePixels pixels.
    static Picture load(const QString& path);
    static bool isJpegFileName(const QString& path);

    Kind kind() const { return m_kind; }
    bool isJpeg() const { return m_kind == Kind::Jpeg; }
    // The size the picture takes on screen: a bitmap's own size, a JPEG
    // picture's decoded size under its settings (known before decoding),
    // upright as its EXIF orientation says.
    QSize size() const { return m_size; }
    // A bitmap, or the decoded JPEG picture turned upright (null until
    // decoded).
    const QImage& image() const { return m_image; }
    // The picture as decoded or loaded, before any fitting (it may share
    // its pixels with image()).
    const QImage& decodedImage() const { return m_source; }
    // The compressed data of a JPEG picture.
    const QByteArray& jpegData() const { return m_data; }
    // A JPEG picture's EXIF orientation, 1 to 8; 1 for every other kind.
    int orientation() const { return m_orientation; }

    // What a failed load leaves: a bitmap picture kept at its size and
    // filled with white, or else a new empty bitmap.
    void clearToBlank();

    const JpegSettings& jpegSettings() const { return m_settings; }
    // A JPEG picture takes the settings for its next decoding; a change
    // discards the decoded image and takes the new size from the header.
    // No effect on other kinds.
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

    bool needsDecoding() const { return m_kind == Kind::Jpeg && !m_decoded; }
    // Decodes a JPEG picture that needs it, with the starting and ending
    // reports around it (the ending one also after a failure, or when a
    // report throws). A failed decoding keeps the rows decoded so far, the
    // rest white, and counts as done, so that redrawing does not fail again.
    // One that failed before any row was made leaves the image null (the
    // picture keeps its size), to be drawn blank.
    JpegResult decode(JpegProgress& progress);

private:
    QImage shownImage() const;

    Kind m_kind = Kind::None;
    QSize m_size;
    QSize m_fullSize;
    QSize m_fitArea;
    QImage m_source; // as loaded or decoded, upright
    QImage m_image;  // as shown: the source, or its fitted reduction
    QByteArray m_data;
    JpegSettings m_settings;
    int m_orientation = 1;
    bool m_decoded = false;
};

} // namespace velkar
