#include "images/RawPreviewDecoder.h"

#include "images/DecodeLimits.h"
#include "images/PictureFileReader.h"
#include "util/Errors.h"

#include <QCoreApplication>

#include <cstdio>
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

// LibRaw reads the RAW through the picture file reader in force, which
// opened a regular file only: LibRaw's own open_file would open whatever
// the path names (a FIFO blocks it for good, a device reads without end).
// It seeks to the directories and the preview and reads only those, never
// the whole file. A cancel stops the reads at the next one.
class DeviceStream : public LibRaw_abstract_datastream {
public:
    DeviceStream(QIODevice& device, const std::atomic_bool* cancel)
        : m_device(device), m_cancel(cancel), m_size(device.size()) {}

    int valid() override { return m_device.isOpen() ? 1 : 0; }
    int read(void* ptr, size_t size, size_t count) override {
        if (size == 0 || stopped())
            return 0;
        const qint64 got = m_device.read(static_cast<char*>(ptr), qint64(size * count));
        return got <= 0 ? 0 : int(size_t(got) / size);
    }
    int seek(INT64 offset, int whence) override {
        qint64 to = offset;
        if (whence == SEEK_CUR)
            to += m_device.pos();
        else if (whence == SEEK_END)
            to += m_size;
        return m_device.seek(qBound<qint64>(0, to, m_size)) ? 0 : -1;
    }
    INT64 tell() override { return m_device.pos(); }
    INT64 size() override { return m_size; }
    int get_char() override {
        char c = 0;
        return !stopped() && m_device.getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    }
    char* gets(char* line, int size) override {
        if (size <= 0 || stopped())
            return nullptr;
        const qint64 got = m_device.readLine(line, size);
        return got <= 0 ? nullptr : line;
    }
    // One number of a text header: the word that follows any blanks,
    // scanned as the format says.
    int scanf_one(const char* format, void* value) override {
        char word[24] = {};
        int n = 0;
        int c = get_char();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            c = get_char();
        while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' &&
               n < int(sizeof word) - 1) {
            word[n++] = char(c);
            c = get_char();
        }
        return n > 0 ? std::sscanf(word, format, value) : -1;
    }
    int eof() override { return m_device.atEnd() ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    bool stopped() const { return m_cancel && *m_cancel; }

    QIODevice& m_device;
    const std::atomic_bool* m_cancel;
    qint64 m_size;
};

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

RawPreview RawPreviewDecoder::read(const QString& path, const std::atomic_bool* cancel) {
    // Opened first, so that a missing or unreadable file is reported with
    // the system's reason; LibRaw only says that it could not open it.
    const std::unique_ptr<QIODevice> device = PictureFileReader::current().open(path);
    const qint64 fileSize = device->size();
    DeviceStream stream(*device, cancel);
    // LibRaw's state is large (several hundred kilobytes): never on a
    // worker's stack.
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // Only the preview is unpacked; the limit keeps any allocation LibRaw
    // makes for the RAW data within the program's budget all the same.
    raw->imgdata.params.max_raw_memory_mb = unsigned(MaxDecodedPictureBytes >> 20);
    int code = raw->open_datastream(&stream);
    if (cancel && *cancel)
        throw Error(tr("%1: 中止されました").arg(path));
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
    if (cancel && *cancel)
        throw Error(tr("%1: 中止されました").arg(path));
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
