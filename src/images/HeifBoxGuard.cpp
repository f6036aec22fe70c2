/*
 * Checks the canvas sizes of a HEIF file's grid and overlay items from its raw bytes. forEachBox
 * walks sibling boxes. The payload of the first top-level 'meta' box is then walked three ways:
 * 'iinf' gives the ids of 'grid' and 'iovl' items, 'iloc' maps ids to extents, and 'idat' holds
 * data stored inside meta. For each derived item, itemHead gathers the first bytes of its data and
 * canvasSize parses them. The result must pass isWithinDecodeLimits.
 */
#include "images/HeifBoxGuard.h"

#include "images/DecodeLimits.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <algorithm>
#include <climits>

namespace velkar {

namespace {

// Reads bytes bytes at at as one unsigned big-endian number; for example 00 00 01 0A gives 266.
// Callers keep the read inside b.
quint64 bigEndian(QByteArrayView b, qsizetype at, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Calls visit(type, payload) for every box directly inside bytes, up to
// the first one that does not fit.
template <typename Visit> void forEachBox(QByteArrayView bytes, Visit visit) {
    qsizetype at = 0;
    // A box opens with a 4-byte size and a 4-byte type. Size 1 means a 64-bit size follows the
    // type; size 0 means the box runs to the end of bytes.
    while (bytes.size() - at >= 8) {
        quint64 size = bigEndian(bytes, at, 4);
        qsizetype head = 8;
        if (size == 1) {
            if (bytes.size() - at < 16)
                return;
            size = bigEndian(bytes, at + 8, 8);
            head = 16;
        } else if (size == 0) {
            size = quint64(bytes.size() - at);
        }
        // A size smaller than its own header, or one reaching past the end, stops the walk, so
        // every payload passed to visit lies inside bytes.
        if (size < quint64(head) || size > quint64(bytes.size() - at))
            return;
        visit(bytes.sliced(at + 4, 4), bytes.sliced(at + head, qsizetype(size) - head));
        at += qsizetype(size);
    }
}

// Reads big-endian fields from a box's payload; a read past its end sets
// failed and gives 0.
struct FieldReader {
    QByteArrayView bytes;
    qsizetype at = 0;
    bool failed = false;
    quint64 read(int size) {
        // Zero-width fields, which iloc allows, read as 0 without moving or failing.
        if (size == 0)
            return 0;
        // Once failed, every later read gives 0, so callers can check failed once after a run of
        // reads.
        if (failed || size < 0 || bytes.size() - at < size) {
            failed = true;
            return 0;
        }
        const quint64 v = bigEndian(bytes, at, size);
        at += size;
        return v;
    }
};

struct ItemLocation {
    int method = 0; // 0: offsets in the file, 1: in 'idat'
    quint64 base = 0;
    // A length of 0 is taken by itemHead as the rest of the source.
    QList<std::pair<quint64, quint64>> extents; // offset, length
};

// The first bytes of an item's data (fewer when it has fewer).
QByteArray itemHead(QByteArrayView file, QByteArrayView idat, const ItemLocation& location,
                    qsizetype wanted) {
    // Construction method 1 counts offsets from the idat payload; any other method counts them
    // from the whole file.
    const QByteArrayView source = location.method == 1 ? idat : file;
    QByteArray head;
    for (const auto& [offset, length] : location.extents) {
        const quint64 start = location.base + offset;
        if (start >= quint64(source.size()))
            break;
        // Each extent gives at most what is left of the source, its own length, and what is still
        // wanted. For example, with 18 wanted, a 10-byte extent gives 10 and the next gives 8.
        const quint64 available = quint64(source.size()) - start;
        const quint64 take = std::min<quint64>(
            length == 0 ? available : std::min(length, available), quint64(wanted - head.size()));
        head += source.sliced(qsizetype(start), qsizetype(take)).toByteArray();
        if (head.size() >= wanted)
            break;
    }
    return head;
}

// The most of an item's data that its canvas size can take: an overlay with
// 32-bit fields (version, flags, four 16-bit fill values, width, height).
constexpr qsizetype CanvasHeadBytes = 1 + 1 + 4 * 2 + 4 + 4;

// The canvas that the grid or overlay data head announces; an empty size
// when it cannot be read.
QSize canvasSize(QByteArrayView type, QByteArrayView head) {
    FieldReader r{head};
    r.read(1); // version
    // Bit 0 of the flags selects 32-bit width and height; otherwise they are 16-bit.
    const int field = (r.read(1) & 1) ? 4 : 2;
    if (type == "grid")
        r.read(2); // rows and columns
    else
        r.read(8); // the fill colour
    const quint64 width = r.read(field);
    const quint64 height = r.read(field);
    // A width or height that does not fit an int yields an empty size, like unreadable data.
    if (r.failed || width > quint64(INT_MAX) || height > quint64(INT_MAX))
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace

bool HeifBoxGuard::derivedCanvasesWithinLimits(QByteArrayView data) {
    QByteArrayView meta;
    forEachBox(data, [&](QByteArrayView type, QByteArrayView payload) {
        // Only the first meta box counts. Its payload starts with 4 bytes of version and flags,
        // which are skipped.
        if (type == "meta" && meta.isNull() && payload.size() >= 4)
            meta = payload.sliced(4);
    });
    QList<std::pair<quint32, QByteArrayView>> derived; // item id, type
    QHash<quint32, ItemLocation> locations;
    QByteArrayView idat;
    bool damaged = false;
    forEachBox(meta, [&](QByteArrayView type, QByteArrayView payload) {
        if (type == "idat") {
            idat = payload;
        } else if (type == "iinf") {
            FieldReader r{payload};
            // iinf is a full box whose entry count is 16-bit in version 0 and 32-bit after; the
            // entries follow as boxes.
            const int version = int(r.read(1));
            r.read(3);
            r.read(version == 0 ? 2 : 4);
            if (r.failed)
                return;
            forEachBox(payload.sliced(r.at), [&](QByteArrayView entryType, QByteArrayView entry) {
                FieldReader e{entry};
                const int v = int(e.read(1));
                e.read(3);
                // infe entries before version 2 carry no item type, so they are skipped.
                if (entryType != "infe" || v < 2)
                    return;
                // The id is 16-bit in version 2 and 32-bit later. A 2-byte protection index
                // follows, then the 4-byte item type.
                const quint32 id = quint32(e.read(v == 2 ? 2 : 4));
                e.read(2);
                if (e.failed || entry.size() - e.at < 4)
                    return;
                const QByteArrayView itemType = entry.sliced(e.at, 4);
                if (itemType == "grid" || itemType == "iovl")
                    derived.append({id, itemType});
            });
        } else if (type == "iloc") {
            FieldReader r{payload};
            const int version = int(r.read(1));
            r.read(3);
            const int sizes = int(r.read(1));
            const int more = int(r.read(1));
            // Two bytes hold four 4-bit field widths in bytes; the index width exists only from
            // version 1.
            const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
            const int indexSize = version >= 1 ? more & 15 : 0;
            const quint64 count = r.read(version < 2 ? 2 : 4);
            for (quint64 i = 0; i < count && !r.failed; ++i) {
                const quint32 id = quint32(r.read(version < 2 ? 2 : 4));
                ItemLocation location;
                if (version >= 1)
                    location.method = int(r.read(2) & 15);
                r.read(2); // data reference
                location.base = r.read(baseSize);
                const quint64 extents = r.read(2);
                for (quint64 k = 0; k < extents && !r.failed; ++k) {
                    r.read(indexSize);
                    const quint64 offset = r.read(offsetSize);
                    location.extents.append({offset, r.read(lengthSize)});
                }
                locations.insert(id, location);
            }
            // A cut-short iloc marks every derived item as unreadable below.
            damaged = r.failed;
        }
    });
    for (const auto& [id, type] : derived) {
        const auto location = locations.constFind(id);
        // An item without a location, or with a damaged iloc, gets an empty size, which is put to
        // the same limit check.
        const QSize canvas =
            location == locations.cend() || damaged
                ? QSize()
                : canvasSize(type, itemHead(data, idat, *location, CanvasHeadBytes));
        if (!isWithinDecodeLimits(canvas))
            return false;
    }
    return true;
}

} // namespace velkar
