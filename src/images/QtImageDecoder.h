#pragma once

// PNG, GIF, WebP and TIFF pictures, from the file's bytes held in memory
// so that the decode can run on a worker long after the file was read:
// PNG, TIFF (its first page) and GIF (its first frame) through their own
// libraries, which decode into the shown size directly, the others through
// Qt's image readers. The format is the one the extension names; the reader
// may not guess another from the content. Every reader gets the program's
// allocation limit, and a size announced beyond the decode limits is
// refused before reading.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace velkar {

class QtImageDecoder {
public:
    // The upright size of the picture that data announces in format ("png",
    // "gif", "webp", "tiff"). Throws Error when the data is no such picture
    // or announces one beyond the decode limits.
    static QSize readSize(const QByteArray& data, const QByteArray& format);

    // Decodes data, turned upright as the file says, reduced to target (an
    // upright size; where the plug-in can, it decodes smaller directly). A
    // transparent picture is laid on white, as the picture area is. Returns
    // false, with the reader's reason in *error, when nothing was decoded.
    static bool decode(const QByteArray& data, const QByteArray& format, const QSize& target,
                       QImage* image, QString* error);
};

} // namespace velkar
