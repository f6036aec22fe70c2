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
    // picture's decoded size under its settings (known before decoding).
    QSize size() const { return m_size; }
    // A bitmap, or the decoded JPEG picture (null until decoded).
    const QImage& image() const { return m_image; }
    // The compressed data of a JPEG picture.
    const QByteArray& jpegData() const { return m_data; }

    // What a failed load leaves: a bitmap picture kept at its size and
    // filled with white, or else a new empty bitmap.
    void clearToBlank();

    const JpegSettings& jpegSettings() const { return m_settings; }
    // A JPEG picture takes the settings for its next decoding; a change
    // discards the decoded image and takes the new size from the header.
    // No effect on other kinds.
    void setJpegSettings(const JpegSettings& settings);

    bool needsDecoding() const { return m_kind == Kind::Jpeg && !m_decoded; }
    // Decodes a JPEG picture that needs it, with the starting and ending
    // reports around it (the ending one also after a failure, or when a
    // report throws). A failed decoding keeps the rows decoded so far, the
    // rest white, and counts as done, so that redrawing does not fail again.
    // One that failed before any row was made leaves the image null (the
    // picture keeps its size), to be drawn blank.
    JpegResult decode(JpegProgress& progress);

private:
    Kind m_kind = Kind::None;
    QSize m_size;
    QImage m_image;
    QByteArray m_data;
    JpegSettings m_settings;
    bool m_decoded = false;
};

} // namespace velkar
