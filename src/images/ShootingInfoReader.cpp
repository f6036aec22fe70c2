#include "images/ShootingInfoReader.h"

#include "images/ExifTagReader.h"
#include "images/PictureFileReader.h"
#include "util/Errors.h"
#include "util/PictureKind.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>

#include <cstring>
#include <memory>

#include <libheif/heif.h>

namespace velkar {

namespace {

// The texts of this file's free functions are in the catalogue's "velkar"
// context, where lupdate files them.
QString tr(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

// The most chunks, segments or boxes walked before giving up: far more than
// any real file has before its EXIF (a PNG's picture data split in chunks
// of 8 KB stays below it up to 500 MB), and a bound on the work a forged
// file of tiny chunks can cause.
constexpr int MaxSteps = 65536;
// The most bytes of an Exif item libheif is asked to copy out: an EXIF
// block with its thumbnail is some tens of kilobytes.
constexpr qint64 MaxHeifExifBytes = qint64(4) << 20;
// The bytes read at once: the directories of a TIFF, the header of a PNG
// chunk or of a JPEG segment and what follows them usually lie within it.
constexpr qint64 WindowBytes = 8192;

// The file, read a window at a time: the many small reads of a walk over
// boxes, chunks and directories each cost a copy, not a system call.
class FileWindow {
public:
    FileWindow(QIODevice& device, const QString& path)
        : m_device(device), m_path(path), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    // The n bytes at pos into out; false when the file ends before them.
    // Throws IOError when the file cannot be read.
    bool read(qint64 pos, qint64 n, char* out) {
        if (pos < 0 || n < 0 || pos > m_size || n > m_size - pos)
            return false;
        if (pos < m_start || pos + n > m_start + m_bytes.size()) {
            const qint64 want = qMin(qMax(n, WindowBytes), m_size - pos);
            m_bytes.resize(qsizetype(want));
            if (!m_device.seek(pos))
                throw IOError(m_path, m_device.errorString());
            qint64 got = 0;
            while (got < want) {
                const qint64 r = m_device.read(m_bytes.data() + got, want - got);
                if (r < 0)
                    throw IOError(m_path, m_device.errorString());
                if (r == 0)
                    break;
                got += r;
            }
            m_bytes.resize(qsizetype(got));
            m_start = pos;
            if (got < n)
                return false;
        }
        std::memcpy(out, m_bytes.constData() + (pos - m_start), size_t(n));
        return true;
    }

    QIODevice& device() { return m_device; }

private:
    QIODevice& m_device;
    QString m_path;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_bytes;
};

// A TIFF structure stored at [base, base + size) of the file.
class FileRegion : public ExifBytes {
public:
    FileRegion(FileWindow& file, qint64 base, qint64 size)
        : m_file(file), m_base(base), m_size(size) {}
    bool read(qint64 pos, qint64 n, char* out) override {
        if (pos < 0 || n < 0 || pos > m_size || n > m_size - pos)
            return false;
        return m_file.read(m_base + pos, n, out);
    }

private:
    FileWindow& m_file;
    qint64 m_base;
    qint64 m_size;
};

quint32 big32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}
quint32 little32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[3]) << 24 | quint32(u[2]) << 16 | quint32(u[1]) << 8 | u[0];
}
int big16(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return u[0] << 8 | u[1];
}

// The EXIF of a region that may begin with "Exif\0\0".
void readExifRegion(FileWindow& file, qint64 at, qint64 size, ExifTagReader& tags) {
    char head[6];
    if (size >= 6 && file.read(at, 6, head) && std::memcmp(head, "Exif\0\0", 6) == 0) {
        at += 6;
        size -= 6;
    }
    FileRegion region(file, at, qMin(size, file.size() - at));
    tags.read(region);
}

// JPEG segments from start (the SOI marker) up to the compressed picture:
// the first APP1 "Exif" segment, and the frame header's size.
void readJpeg(FileWindow& file, qint64 start, ExifTagReader& tags, QSize& size) {
    qint64 pos = start + 2;
    bool haveExif = false;
    for (int step = 0; step < MaxSteps; ++step) {
        char h[4];
        if (!file.read(pos, 4, h))
            break;
        if (uchar(h[0]) != 0xff)
            break;
        const uchar marker = uchar(h[1]);
        if (marker == 0xff) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xda || marker == 0xd9)
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        const int length = big16(h + 2);
        if (length < 2)
            break;
        const qint64 payload = pos + 4;
        if (marker == 0xe1 && !haveExif && length >= 8) {
            char id[6];
            if (file.read(payload, 6, id) && std::memcmp(id, "Exif\0\0", 6) == 0) {
                haveExif = true;
                // A segment that runs past the end of the file is read as
                // far as it goes: the directories may all be there.
                readExifRegion(file, payload + 6, length - 8, tags);
            }
        }
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            char f[5];
            if (length >= 7 && file.read(payload, 5, f))
                size = QSize(big16(f + 3), big16(f + 1));
            break;
        }
        pos = payload + length - 2;
    }
    if (!haveExif && pos >= file.size())
        tags.setProblem(tr("ファイルが途中で切れています"));
}

void readPng(FileWindow& file, ExifTagReader& tags, QSize& size) {
    qint64 pos = 8;
    for (int step = 0; step < MaxSteps; ++step) {
        char h[8];
        if (!file.read(pos, 8, h)) {
            tags.setProblem(tr("ファイルが途中で切れています"));
            return;
        }
        const quint32 length = big32(h);
        // PNG keeps every length below 2^31.
        if (length > 0x7fffffffu) {
            tags.setProblem(tr("ファイルが壊れています"));
            return;
        }
        const QByteArrayView type(h + 4, 4);
        if (type == "IHDR") {
            char d[8];
            if (length >= 8 && file.read(pos + 8, 8, d))
                size = QSize(int(qMin<quint32>(big32(d), INT_MAX)),
                             int(qMin<quint32>(big32(d + 4), INT_MAX)));
        } else if (type == "eXIf") {
            readExifRegion(file, pos + 8, length, tags);
            return;
        } else if (type == "IEND") {
            return;
        }
        pos += 12 + qint64(length);
    }
}

void readWebP(FileWindow& file, ExifTagReader& tags, QSize& size) {
    char riff[12];
    if (!file.read(0, 12, riff))
        return;
    const qint64 end = qMin(file.size(), 8 + qint64(little32(riff + 4)));
    qint64 pos = 12;
    for (int step = 0; step < MaxSteps && pos + 8 <= end; ++step) {
        char h[8];
        if (!file.read(pos, 8, h))
            break;
        const QByteArrayView type(h, 4);
        const qint64 length = little32(h + 4);
        if (step == 0) {
            // The simple formats (a lone VP8 or VP8L chunk) hold no
            // metadata; the extended one says in its flags whether EXIF
            // follows.
            char x[10];
            if (type != "VP8X" || length < 10 || !file.read(pos + 8, 10, x))
                return;
            size = QSize(1 + int(quint8(x[4]) | quint8(x[5]) << 8 | quint8(x[6]) << 16),
                         1 + int(quint8(x[7]) | quint8(x[8]) << 8 | quint8(x[9]) << 16));
            if (!(quint8(x[0]) & 0x08))
                return;
        } else if (type == "EXIF") {
            if (pos + 8 + length > end)
                tags.setProblem(tr("ファイルが途中で切れています"));
            readExifRegion(file, pos + 8, qMin(length, end - pos - 8), tags);
            return;
        }
        pos += 8 + length + (length & 1);
    }
    tags.setProblem(tr("ファイルが途中で切れています"));
}

// The boxes of an ISO base media file inside [from, to): each child's type
// and the range of its content, until visit returns true.
template <typename Visit> bool walkBoxes(FileWindow& file, qint64 from, qint64 to, Visit&& visit) {
    qint64 pos = from;
    for (int step = 0; step < MaxSteps && pos + 8 <= to; ++step) {
        char h[16];
        if (!file.read(pos, 8, h))
            return false;
        qint64 size = big32(h);
        qint64 header = 8;
        if (size == 1) {
            if (!file.read(pos + 8, 8, h + 8))
                return false;
            const quint64 large = quint64(big32(h + 8)) << 32 | big32(h + 12);
            size = large > quint64(to - pos) ? to - pos + 1 : qint64(large);
            header = 16;
        } else if (size == 0) {
            size = to - pos;
        }
        if (size < header || size > to - pos)
            return false;
        if (visit(QByteArrayView(h + 4, 4), pos + header, pos + size))
            return true;
        pos += size;
    }
    return false;
}

// Canon CR3: ftyp 'crx ', then 'moov' holding Canon's own box, which holds
// the first directory (CMT1) and the EXIF directory (CMT2) as TIFF
// structures of their own.
void readCr3(FileWindow& file, ExifTagReader& tags) {
    static const char canon[16] = {'\x85', '\xc0', '\xb6', '\x87', '\x82', '\x0f', '\x11', '\xe0',
                                   '\x81', '\x11', '\xf4', '\xce', '\x46', '\x2b', '\x6a', '\x48'};
    bool found = false;
    walkBoxes(file, 0, file.size(), [&](QByteArrayView type, qint64 from, qint64 to) {
        if (type != "moov")
            return false;
        return walkBoxes(file, from, to, [&](QByteArrayView child, qint64 start, qint64 end) {
            char uuid[16];
            if (child != "uuid" || !file.read(start, 16, uuid) || std::memcmp(uuid, canon, 16))
                return false;
            walkBoxes(file, start + 16, end, [&](QByteArrayView cmt, qint64 at, qint64 stop) {
                if (cmt == "CMT1" || cmt == "CMT2") {
                    found = true;
                    FileRegion region(file, at, stop - at);
                    tags.read(region);
                }
                return false;
            });
            return true;
        });
    });
    if (!found)
        tags.setProblem(tr("ファイルが壊れています"));
}

// libheif reads the boxes through the file window: it seeks over the
// picture's data and reads only the boxes that describe the items.
heif_reader heifReader() {
    heif_reader r{};
    r.reader_api_version = 1;
    r.get_position = [](void* file) -> int64_t {
        return static_cast<FileWindow*>(file)->device().pos();
    };
    r.read = [](void* data, size_t size, void* file) -> int {
        QIODevice& device = static_cast<FileWindow*>(file)->device();
        qint64 got = 0;
        while (got < qint64(size)) {
            const qint64 n = device.read(static_cast<char*>(data) + got, qint64(size) - got);
            if (n <= 0)
                return 1;
            got += n;
        }
        return 0;
    };
    r.seek = [](int64_t position, void* file) -> int {
        auto* f = static_cast<FileWindow*>(file);
        return position >= 0 && position <= f->size() && f->device().seek(position) ? 0 : 1;
    };
    r.wait_for_file_size = [](int64_t target, void* file) {
        return target <= static_cast<FileWindow*>(file)->size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    };
    return r;
}

void readHeif(FileWindow& file, ExifTagReader& tags, QSize& size) {
    static const bool ready = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(ready);
    static const heif_reader reader = heifReader();
    file.device().seek(0);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    if (!context || heif_context_read_from_reader(context.get(), &reader, &file, nullptr).code !=
                        heif_error_Ok) {
        tags.setProblem(tr("ファイルが壊れています"));
        return;
    }
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &h).code != heif_error_Ok) {
        tags.setProblem(tr("ファイルが壊れています"));
        return;
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        h, &heif_image_handle_release);
    size = QSize(heif_image_handle_get_ispe_width(h), heif_image_handle_get_ispe_height(h));
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(h, "Exif", &id, 1) < 1)
        return;
    const size_t length = heif_image_handle_get_metadata_size(h, id);
    if (length < 4 || qint64(length) > MaxHeifExifBytes) {
        tags.setProblem(tr("EXIF が壊れています"));
        return;
    }
    QByteArray item(qsizetype(length), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(h, id, item.data()).code != heif_error_Ok) {
        tags.setProblem(tr("ファイルが途中で切れています"));
        return;
    }
    // The item begins with the distance from its fifth byte to the TIFF
    // structure (what comes between is usually "Exif\0\0").
    const quint32 skip = big32(item.constData());
    if (skip > quint32(item.size() - 4)) {
        tags.setProblem(tr("EXIF が壊れています"));
        return;
    }
    tags.readBlock(QByteArrayView(item).sliced(4 + skip));
}

bool isIsoMedia(const char* head) {
    return std::memcmp(head + 4, "ftyp", 4) == 0;
}

QDateTime modificationTime(QIODevice& device, const QString& path) {
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        return file->fileTime(QFileDevice::FileModificationTime);
    return QFileInfo(path).lastModified();
}

} // namespace

ShootingInfo readShootingInfo(const QString& path) {
    const std::unique_ptr<QIODevice> device = PictureFileReader::current().open(path);
    FileWindow file(*device, path);
    ExifTagReader tags;
    QSize containerSize;
    bool firstDirectoryIsPicture = false;
    char head[16] = {};
    if (file.read(0, qMin<qint64>(16, file.size()), head)) {
        const auto* u = reinterpret_cast<const uchar*>(head);
        if (file.size() >= 4 && u[0] == 0xff && u[1] == 0xd8) {
            readJpeg(file, 0, tags, containerSize);
        } else if (file.size() >= 8 &&
                   ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) {
            firstDirectoryIsPicture = pictureKindOf(path) == PictureKind::Tiff;
            FileRegion whole(file, 0, file.size());
            tags.read(whole);
        } else if (file.size() >= 16 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
            readPng(file, tags, containerSize);
        } else if (file.size() >= 16 && std::memcmp(head, "RIFF", 4) == 0 &&
                   std::memcmp(head + 8, "WEBP", 4) == 0) {
            readWebP(file, tags, containerSize);
        } else if (file.size() >= 16 && isIsoMedia(head)) {
            if (std::memcmp(head + 8, "crx ", 4) == 0)
                readCr3(file, tags);
            else
                readHeif(file, tags, containerSize);
        } else if (file.size() >= 16 && std::memcmp(head, "FUJIFILMCCD-RAW ", 16) == 0) {
            // The header points to a JPEG preview carrying the EXIF.
            char at[4];
            if (file.read(84, 4, at) && big32(at) + qint64(4) <= file.size())
                readJpeg(file, big32(at), tags, containerSize);
            else
                tags.setProblem(tr("ファイルが壊れています"));
        }
    }
    ShootingInfo info;
    tags.applyTo(info, firstDirectoryIsPicture);
    if (info.pixelSize.isEmpty() && !containerSize.isEmpty())
        info.pixelSize = containerSize;
    if (!info.hasExifDate()) {
        info.taken = modificationTime(*device, path);
        info.source = TakenSource::FileModified;
        info.hasOffset = false;
        info.hasSubSeconds = false;
    }
    return info;
}

} // namespace velkar
