#include "images/QuickTimeClip.h"

#include "images/PictureFileReader.h"
#include "images/PositionedReader.h"
#include "util/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <limits>
#include <memory>

namespace velkar {

namespace {

constexpr QByteArrayView ContentIdentifierKey("com.apple.quicktime.content.identifier");
// A UUID in text is 36 characters; a value longer than this is not one.
constexpr qsizetype MaxContentIdBytes = 64;
// QuickTime's well-known type of a 'data' value in UTF-8.
constexpr quint32 Utf8Type = 1;

quint32 big32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

quint64 big64(const char* p) {
    return quint64(big32(p)) << 32 | big32(p + 4);
}

// The movie file, read at the few places the walk asks for.
class MovieFile {
public:
    MovieFile(QIODevice& device, const QString& path)
        : m_reader(device, path), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    // The n bytes at pos into out; false when the file ends before them.
    // Throws IOError when the file cannot be read.
    bool read(qint64 pos, qint64 n, char* out) {
        if (pos < 0 || n < 0 || pos > m_size || n > m_size - pos)
            return false;
        return m_reader.readAt(pos, out, n) == n;
    }

    // Counts one more box header against the bound; false once it is spent.
    bool takeBox() { return ++m_boxes <= QuickTimeClip::MaxBoxes; }

private:
    PositionedReader m_reader;
    qint64 m_size;
    int m_boxes = 0;
};

// The boxes inside [from, to) of the file: each child's type and the range
// of its content, until visit returns true or the bound on boxes is spent.
template <typename Visit> void walkBoxes(MovieFile& file, qint64 from, qint64 to, Visit&& visit) {
    qint64 pos = from;
    while (pos + 8 <= to && file.takeBox()) {
        char h[16];
        if (!file.read(pos, 8, h))
            return;
        qint64 size = big32(h);
        qint64 header = 8;
        if (size == 1) {
            if (!file.read(pos + 8, 8, h + 8))
                return;
            const quint64 large = big64(h + 8);
            if (large > quint64(to - pos))
                return;
            size = qint64(large);
            header = 16;
        } else if (size == 0) {
            size = to - pos; // to the end of its parent
        }
        if (size < header || size > to - pos)
            return;
        if (visit(QByteArrayView(h + 4, 4), pos + header, pos + size))
            return;
        pos += size;
    }
}

// The boxes held in bytes: each one's type and content, until visit
// returns true.
template <typename Visit> void walkBoxesIn(QByteArrayView bytes, Visit&& visit) {
    qsizetype pos = 0;
    while (pos + 8 <= bytes.size()) {
        const qint64 size = big32(bytes.data() + pos);
        if (size < 8 || size > bytes.size() - pos)
            return;
        if (visit(bytes.sliced(pos + 4, 4), bytes.sliced(pos + 8, qsizetype(size) - 8)))
            return;
        pos += qsizetype(size);
    }
}

// The length a movie or media header ('mvhd', 'mdhd') states, both of
// which begin with version, flags, two times, a time scale and a duration
// (32-bit fields in version 0, 64-bit times and duration in version 1).
// -1 when the header is cut short or has no time scale.
qint64 headerDurationMs(MovieFile& file, qint64 from, qint64 to) {
    char h[32];
    if (to - from < 20 || !file.read(from, qMin<qint64>(32, to - from), h))
        return -1;
    quint32 scale = 0;
    quint64 duration = 0;
    if (h[0] == 1) {
        if (to - from < 32)
            return -1;
        scale = big32(h + 20);
        duration = big64(h + 24);
    } else if (h[0] == 0) {
        scale = big32(h + 12);
        duration = big32(h + 16);
    } else {
        return -1;
    }
    // A duration of all ones means "not known" in both versions.
    if (scale == 0 || duration == (h[0] == 1 ? ~quint64(0) : quint64(0xffffffff)))
        return -1;
    // A forged length beyond what milliseconds can hold is as long as can be,
    // never a wrapped-around short one.
    constexpr quint64 Longest = quint64(std::numeric_limits<qint64>::max()) / 1000;
    if (duration / scale >= Longest)
        return std::numeric_limits<qint64>::max();
    return qint64(duration / scale * 1000 + duration % scale * 1000 / scale);
}

// The content identifier among the QuickTime metadata held in meta (the
// content of a 'meta' box): the index of the key in 'keys' names the item
// of 'ilst' that holds its value in a 'data' box.
QString contentIdentifier(QByteArrayView meta) {
    // QuickTime's 'meta' has no version and flags; the ISO one, which some
    // writers use, has four bytes of them before its first box.
    if (meta.size() >= 8 && meta.sliced(4, 4) != QByteArrayView("hdlr") && big32(meta.data()) == 0)
        meta = meta.sliced(4);
    QByteArrayView keys, items;
    walkBoxesIn(meta, [&](QByteArrayView type, QByteArrayView content) {
        if (type == QByteArrayView("keys"))
            keys = content;
        else if (type == QByteArrayView("ilst"))
            items = content;
        return false;
    });
    if (keys.size() < 8)
        return QString();
    // 'keys': version and flags, a count, then each key's size (its own
    // eight bytes of header included), namespace and name.
    const quint32 count = big32(keys.data() + 4);
    quint32 wanted = 0;
    qsizetype pos = 8;
    for (quint32 index = 1; index <= count && pos + 8 <= keys.size(); ++index) {
        const qint64 size = big32(keys.data() + pos);
        if (size < 8 || size > keys.size() - pos)
            return QString();
        if (keys.sliced(pos + 8, qsizetype(size) - 8) == ContentIdentifierKey) {
            wanted = index;
            break;
        }
        pos += qsizetype(size);
    }
    if (wanted == 0)
        return QString();
    QString value;
    walkBoxesIn(items, [&](QByteArrayView type, QByteArrayView item) {
        if (big32(type.data()) != wanted)
            return false;
        walkBoxesIn(item, [&](QByteArrayView dataType, QByteArrayView data) {
            // 'data': a type (one byte of zero, three of the type), a
            // locale, then the value.
            if (dataType != QByteArrayView("data") || data.size() < 8 ||
                (big32(data.data()) & 0xffffff) != Utf8Type || data.size() - 8 > MaxContentIdBytes)
                return false;
            value = QString::fromUtf8(data.sliced(8)).trimmed();
            return true;
        });
        return true;
    });
    return value;
}

} // namespace

QuickTimeClip readQuickTimeClip(const QString& path) {
    const std::unique_ptr<QIODevice> device = PictureFileReader::current().open(path);
    MovieFile file(*device, path);
    QuickTimeClip clip;
    walkBoxes(file, 0, file.size(), [&](QByteArrayView type, qint64 from, qint64 to) {
        if (type != QByteArrayView("moov"))
            return false;
        qint64 longestTrack = -1;
        walkBoxes(file, from, to, [&](QByteArrayView child, qint64 start, qint64 end) {
            if (child == QByteArrayView("mvhd")) {
                clip.durationMs = headerDurationMs(file, start, end);
            } else if (child == QByteArrayView("trak") && clip.durationMs < 0) {
                // The tracks' own lengths count only where the movie header
                // gives none; the longest track is the movie's.
                walkBoxes(file, start, end, [&](QByteArrayView t, qint64 s, qint64 e) {
                    if (t != QByteArrayView("mdia"))
                        return false;
                    walkBoxes(file, s, e, [&](QByteArrayView m, qint64 ms, qint64 me) {
                        if (m != QByteArrayView("mdhd"))
                            return false;
                        longestTrack = qMax(longestTrack, headerDurationMs(file, ms, me));
                        return true;
                    });
                    return true;
                });
            } else if (child == QByteArrayView("meta") &&
                       end - start <= QuickTimeClip::MaxMetaBytes) {
                QByteArray meta(qsizetype(end - start), Qt::Uninitialized);
                if (file.read(start, meta.size(), meta.data()))
                    clip.contentId = contentIdentifier(meta);
            }
            return false;
        });
        if (clip.durationMs < 0)
            clip.durationMs = longestTrack;
        return true;
    });
    return clip;
}

} // namespace velkar
