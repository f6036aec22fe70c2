#include "images/ShootingInfoReader.h"

#include "images/ExifTagReader.h"
#include "images/PictureFileReader.h"
#include "images/PositionedReader.h"
#include "util/Errors.h"
#include "util/PictureKind.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>

#include <cstring>
#include <memory>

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
// The most bytes of the boxes of a HEIF file that list and locate its
// items ('iinf', 'iloc'): a phone's photo of 48 tiles needs under 2 KB.
constexpr qint64 MaxHeifBoxBytes = qint64(1) << 20;
// The bytes read at once: the directories of a TIFF and the values they
// point to, or the segments at the start of a JPEG, usually lie within it.
constexpr qint64 WindowBytes = 8192;
// What a walk over chunks or boxes reads at each one: its header and the
// start of its data (a PNG's IHDR, a WebP's VP8X, a box's own header).
constexpr qint64 HeaderBytes = 64;

// The file, read a window at a time: the many small reads of a walk over
// directories each cost a copy, not a system call. A walk over chunks or
// boxes, which jumps over their data, asks for just the header it needs.
class FileWindow {
public:
    FileWindow(QIODevice& device, const QString& path)
        : m_device(device), m_reader(device, path), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    // The n bytes at pos into out, reading ahead up to ahead bytes; false
    // when the file ends before them. Throws IOError when the file cannot
    // be read.
    bool read(qint64 pos, qint64 n, char* out, qint64 ahead = WindowBytes) {
        if (pos < 0 || n < 0 || pos > m_size || n > m_size - pos)
            return false;
        if (pos < m_start || pos + n > m_start + m_bytes.size()) {
            const qint64 want = qMin(qMax(n, ahead), m_size - pos);
            m_bytes.resize(qsizetype(want));
            m_bytes.resize(qsizetype(m_reader.readAt(pos, m_bytes.data(), want)));
            m_start = pos;
            if (m_bytes.size() < n)
                return false;
        }
        std::memcpy(out, m_bytes.constData() + (pos - m_start), size_t(n));
        return true;
    }

    QIODevice& device() { return m_device; }

private:
    QIODevice& m_device;
    PositionedReader m_reader;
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
        if (!file.read(pos, 8, h, HeaderBytes)) {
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
        if (!file.read(pos, 8, h, HeaderBytes))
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
        if (!file.read(pos, 8, h, HeaderBytes))
            return false;
        qint64 size = big32(h);
        qint64 header = 8;
        if (size == 1) {
            if (!file.read(pos + 8, 8, h + 8, HeaderBytes))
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

// The boxes held in bytes from pos on: each one's type and content, until
// visit returns true.
template <typename Visit> void walkBoxesIn(QByteArrayView bytes, qsizetype pos, Visit&& visit) {
    for (int step = 0; step < MaxSteps && pos + 8 <= bytes.size(); ++step) {
        const qint64 size = big32(bytes.data() + pos);
        if (size < 8 || size > bytes.size() - pos)
            return;
        if (visit(bytes.sliced(pos + 4, 4), bytes.sliced(pos + 8, qsizetype(size) - 8)))
            return;
        pos += qsizetype(size);
    }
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

// The numbers of a box held in memory, read with their bounds checked: a
// read past the end leaves ok false and gives 0.
struct BoxCursor {
    QByteArrayView bytes;
    qsizetype pos = 0;
    bool ok = true;

    quint64 number(int size) {
        if (size < 0 || size > 8 || pos + size > bytes.size()) {
            ok = false;
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | quint8(bytes[pos + i]);
        pos += size;
        return v;
    }
};

// The content of a box of at most MaxHeifBoxBytes, or empty.
QByteArray boxContent(FileWindow& file, qint64 from, qint64 to) {
    QByteArray content;
    if (to - from > MaxHeifBoxBytes)
        return content;
    content.resize(qsizetype(to - from));
    if (!file.read(from, to - from, content.data(), 0))
        content.clear();
    return content;
}

// A HEIF file (HEIC, AVIF): the Exif item that the 'meta' box lists in
// 'iinf' and locates in 'iloc'. Only the boxes that describe the items are
// read, never the picture's data. libheif would read the whole file to
// list its boxes: it reads through 'mdat'.
void readHeif(FileWindow& file, ExifTagReader& tags, QSize& size) {
    QByteArray iinf, iloc;
    qint64 idat = -1;
    const bool found =
        walkBoxes(file, 0, file.size(), [&](QByteArrayView type, qint64 from, qint64 to) {
            if (type != "meta")
                return false;
            // A full box: four bytes of version and flags before the children.
            walkBoxes(file, from + 4, to, [&](QByteArrayView child, qint64 start, qint64 end) {
                if (child == "iinf")
                    iinf = boxContent(file, start, end);
                else if (child == "iloc")
                    iloc = boxContent(file, start, end);
                else if (child == "idat")
                    idat = start;
                else if (child == "iprp")
                    // The largest 'ispe' is the primary picture's size: the
                    // others are its thumbnail and, in a grid, its tiles.
                    // (A crop of a few pixels in 'clap', which some
                    // encoders add to reach whole blocks, is not applied.)
                    walkBoxes(file, start, end, [&](QByteArrayView ipco, qint64 s, qint64 e) {
                        if (ipco == "ipco")
                            walkBoxes(file, s, e, [&](QByteArrayView p, qint64 at, qint64) {
                                char d[12];
                                if (p == "ispe" && file.read(at, 12, d)) {
                                    const QSize ispe(int(qMin<quint32>(big32(d + 4), INT_MAX)),
                                                     int(qMin<quint32>(big32(d + 8), INT_MAX)));
                                    if (qint64(ispe.width()) * ispe.height() >
                                        qint64(size.width()) * size.height())
                                        size = ispe;
                                }
                                return false;
                            });
                        return false;
                    });
                return false;
            });
            return true;
        });
    if (!found || iinf.isEmpty() || iloc.isEmpty()) {
        tags.setProblem(tr("ファイルが壊れています"));
        return;
    }
    // iinf: the item of type 'Exif'.
    BoxCursor info{iinf};
    const int infoVersion = int(info.number(1));
    info.number(3);
    info.number(infoVersion == 0 ? 2 : 4);
    quint32 exifId = 0;
    walkBoxesIn(info.bytes, info.pos, [&](QByteArrayView type, QByteArrayView content) {
        if (type != "infe")
            return false;
        BoxCursor e{content};
        const int version = int(e.number(1));
        e.number(3);
        if (version < 2)
            return false;
        const quint32 id = quint32(e.number(version == 2 ? 2 : 4));
        e.number(2);
        const quint64 itemType = e.number(4);
        if (e.ok && itemType == 0x45786966) // 'Exif'
            exifId = id;
        return exifId != 0;
    });
    if (exifId == 0)
        return;
    // iloc: where that item's bytes are.
    BoxCursor loc{iloc};
    const int version = int(loc.number(1));
    loc.number(3);
    const int sizes = int(loc.number(1));
    const int more = int(loc.number(1));
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const int indexSize = version >= 1 ? more & 15 : 0;
    const quint64 count = loc.number(version < 2 ? 2 : 4);
    // Sizes of 0 make an extent of no bytes: the steps are counted, not
    // the bytes, so that a forged count cannot keep the loop going.
    int steps = 0;
    for (quint64 i = 0; i < count && loc.ok && steps < MaxSteps; ++i) {
        const quint64 id = loc.number(version < 2 ? 2 : 4);
        const int method = version >= 1 ? int(loc.number(2) & 15) : 0;
        loc.number(2);
        const quint64 base = loc.number(baseSize);
        const quint64 extents = loc.number(2);
        quint64 offset = 0, length = 0;
        for (quint64 x = 0; x < extents && loc.ok && ++steps < MaxSteps; ++x) {
            loc.number(indexSize);
            const quint64 o = loc.number(offsetSize), l = loc.number(lengthSize);
            if (x == 0) {
                offset = o;
                length = l;
            }
        }
        if (!loc.ok || id != exifId)
            continue;
        // One extent, in the file or in 'idat': an Exif item is never
        // stored in pieces by the writers that make these files.
        if (extents != 1 || method > 1 || (method == 1 && idat < 0) ||
            base > quint64(file.size()) || offset > quint64(file.size()) ||
            length > quint64(file.size())) {
            tags.setProblem(tr("EXIF が壊れています"));
            return;
        }
        const qint64 at = (method == 1 ? idat : 0) + qint64(base + offset);
        char skip[4];
        if (length < 4 || !file.read(at, 4, skip) || big32(skip) > length - 4) {
            tags.setProblem(tr("EXIF が壊れています"));
            return;
        }
        // The item begins with the distance from its fifth byte to the TIFF
        // structure (what comes between is usually "Exif\0\0").
        const qint64 tiffAt = at + 4 + big32(skip);
        FileRegion region(file, tiffAt, qint64(length) - 4 - big32(skip));
        tags.read(region);
        return;
    }
    tags.setProblem(tr("EXIF が壊れています"));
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
            QSize previewSize; // not the RAW's
            if (file.read(84, 4, at) && big32(at) + qint64(4) <= file.size())
                readJpeg(file, big32(at), tags, previewSize);
            else
                tags.setProblem(tr("ファイルが壊れています"));
        }
    }
    ShootingInfo info;
    tags.applyTo(info, firstDirectoryIsPicture);
    if (info.pixelSize.isEmpty() && !containerSize.isEmpty())
        info.pixelSize = containerSize;
    info.modified = modificationTime(*device, path);
    info.fileSize = file.size();
    if (!info.hasExifDate()) {
        info.taken = info.modified;
        info.source = TakenSource::FileModified;
        info.hasOffset = false;
        info.hasSubSeconds = false;
    }
    return info;
}

} // namespace velkar
