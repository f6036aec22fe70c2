#include "images/RawPreviewDecoder.h"

#include "images/DecodeLimits.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <libraw/libraw.h>

namespace velkar {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::RawPreviewDecoder", text);
}

QString librawMessage(int code) {
    return QString::fromUtf8(libraw_strerror(code));
}

} // namespace

int RawPreviewDecoder::orientationOfFlip(int flip) {
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

RawPreview RawPreviewDecoder::read(const QString& path) {
    // Opened first, so that a missing or unreadable file is reported with
    // the system's reason; LibRaw only says that it could not open it.
    const qint64 fileSize = QFileInfo(path).size();
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw IOError(path, probe.errorString());
    }
    // LibRaw's state is large (several hundred kilobytes): never on a
    // worker's stack.
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // Only the preview is unpacked; the limit keeps any allocation LibRaw
    // makes for the RAW data within the program's budget all the same.
    raw->imgdata.params.max_raw_memory_mb = unsigned(MaxDecodedPictureBytes >> 20);
    int code = raw->open_file(QFile::encodeName(path).constData());
    if (code != LIBRAW_SUCCESS)
        throw Error(QStringLiteral("%1: %2").arg(path, librawMessage(code)));
    const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
    if (thumb.tlength == 0)
        throw Error(tr("%1: no JPEG preview").arg(path));
    // A preview longer than the file, or than any JPEG the decode budget
    // could show, is a damaged or forged directory entry: refused before
    // LibRaw allocates its length. (LibRaw itself refuses one that starts
    // too close to the end to hold it.)
    if (qint64(thumb.tlength) > fileSize || qint64(thumb.tlength) > MaxDecodedPictureBytes)
        throw Error(tr("%1: damaged JPEG preview").arg(path));
    code = raw->unpack_thumb();
    if (code != LIBRAW_SUCCESS || !thumb.thumb)
        throw Error(QStringLiteral("%1: %2").arg(path, librawMessage(code)));
    // The format is known only once the preview is unpacked; a bitmap
    // preview (old cameras) is not shown.
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG)
        throw Error(tr("%1: no JPEG preview").arg(path));
    RawPreview preview;
    preview.jpeg =
        QByteArray(raw->imgdata.thumbnail.thumb, qsizetype(raw->imgdata.thumbnail.tlength));
    preview.orientation = orientationOfFlip(raw->imgdata.sizes.flip);
    return preview;
}

} // namespace velkar
