#pragma once

// EXIF fixtures: a TIFF structure carrying chosen tags (a first directory
// and an EXIF directory, in either byte order, optionally far from its
// start or forged), and the files of every kind that carry one: JPEG's
// APP1 segment, PNG's eXIf chunk, WebP's EXIF chunk, HEIF's Exif item,
// TIFF and RAW files built on TIFF, Canon CR3's boxes, Fujifilm RAF's
// header. Header-only, shared by tests and benchmarks.

#include "support/PictureFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace velkar::test {

class ExifBuilder {
public:
    enum Directory { First, Exif };
    enum Type : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5 };

    explicit ExifBuilder(bool bigEndian = false) : m_big(bigEndian) {}

    ExifBuilder& ascii(Directory d, quint16 tag, const QByteArray& text) {
        return raw(d, tag, Ascii, quint32(text.size() + 1), text + '\0');
    }
    ExifBuilder& shortValue(Directory d, quint16 tag, quint16 v) {
        return raw(d, tag, Short, 1, number(v, 2));
    }
    ExifBuilder& longValue(Directory d, quint16 tag, quint32 v) {
        return raw(d, tag, Long, 1, number(v, 4));
    }
    ExifBuilder& rational(Directory d, quint16 tag, quint32 num, quint32 den) {
        return raw(d, tag, Rational, 1, number(num, 4) + number(den, 4));
    }
    // An entry as given: count and bytes need not agree (forgeries).
    ExifBuilder& raw(Directory d, quint16 tag, quint16 type, quint32 count,
                     const QByteArray& value) {
        (d == First ? m_first : m_exif) << Entry{tag, type, count, value};
        return *this;
    }

    // The date taken with its sub-seconds and offset, each left out when
    // empty.
    ExifBuilder& taken(const QByteArray& dateTime, const QByteArray& subSec = {},
                       const QByteArray& offset = {}) {
        ascii(Exif, 0x9003, dateTime);
        if (!subSec.isEmpty())
            ascii(Exif, 0x9291, subSec);
        if (!offset.isEmpty())
            ascii(Exif, 0x9011, offset);
        return *this;
    }
    ExifBuilder& camera(const QByteArray& make, const QByteArray& model) {
        return ascii(First, 0x010f, make).ascii(First, 0x0110, model);
    }

    // Forgeries: the EXIF directory's offset, the first directory's count.
    std::optional<quint32> exifOffset;
    std::optional<quint16> firstCount;
    // Bytes between the header and the first directory, as a TIFF file
    // keeps its pixels before its directories.
    QByteArray padding;

    // The TIFF structure: header, padding, first directory (pointing to
    // the EXIF directory when it has entries), EXIF directory, values.
    QByteArray tiff() const {
        const bool withExif = !m_exif.isEmpty();
        const quint32 firstAt = 8 + quint32(padding.size());
        const quint32 firstSize = 2 + 12 * quint32(m_first.size() + (withExif ? 1 : 0)) + 4;
        const quint32 exifAt = firstAt + firstSize;
        const quint32 exifSize = withExif ? 2 + 12 * quint32(m_exif.size()) + 4 : 0;
        QByteArray values;
        const quint32 valuesAt = exifAt + exifSize;
        QList<Entry> first = m_first;
        if (withExif)
            first << Entry{0x8769, Long, 1, number(exifOffset.value_or(exifAt), 4)};
        QByteArray out = QByteArray(m_big ? "MM" : "II") + number(42, 2) + number(firstAt, 4);
        out += padding;
        out += directory(first, firstCount, valuesAt, values);
        if (withExif)
            out += directory(m_exif, std::nullopt, valuesAt, values);
        return out + values;
    }
    // The first directory alone, or the EXIF directory alone as a first
    // one (the two structures of a CR3).
    QByteArray firstOnly() const {
        ExifBuilder b = *this;
        b.m_exif.clear();
        return b.tiff();
    }
    QByteArray exifOnly() const {
        ExifBuilder b = *this;
        b.m_first = b.m_exif;
        b.m_exif.clear();
        return b.tiff();
    }

private:
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value;
    };

    QByteArray number(quint32 v, int bytes) const {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char(v >> (8 * (m_big ? bytes - 1 - i : i)));
        return b;
    }
    // A directory; values longer than four bytes go to values, which
    // starts at valuesAt.
    QByteArray directory(QList<Entry> entries, std::optional<quint16> count, quint32 valuesAt,
                         QByteArray& values) const {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        QByteArray d = number(count.value_or(quint16(entries.size())), 2);
        for (const Entry& e : entries) {
            d += number(e.tag, 2) + number(e.type, 2) + number(e.count, 4);
            if (e.value.size() <= 4) {
                d += e.value + QByteArray(4 - e.value.size(), '\0');
            } else {
                d += number(valuesAt + quint32(values.size()), 4);
                values += e.value;
                if (values.size() % 2)
                    values += '\0';
            }
        }
        return d + number(0, 4);
    }

    bool m_big;
    QList<Entry> m_first;
    QList<Entry> m_exif;
};

// Apple's maker note: header, a directory of the given text entries (tag
// and text), no next directory, the texts after it at offsets from the
// note's start; valueAt forges the offset of the first text. Carried by
// tag 0x927c of the EXIF directory.
inline QByteArray appleMakerNote(const QList<std::pair<quint16, QByteArray>>& texts, bool big,
                                 std::optional<quint32> valueAt = std::nullopt) {
    const auto num = [big](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char(v >> (8 * (big ? bytes - 1 - i : i)));
        return b;
    };
    QByteArray note("Apple iOS\0\0\x01", 12);
    note += big ? "MM" : "II";
    note += num(quint32(texts.size()), 2);
    QByteArray values;
    const quint32 valuesAt = 14 + 2 + 12 * quint32(texts.size()) + 4;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QByteArray text = texts.at(i).second + '\0';
        const quint32 at = i == 0 && valueAt ? *valueAt : valuesAt + quint32(values.size());
        note += num(texts.at(i).first, 2) + num(2, 2) + num(quint32(text.size()), 4) + num(at, 4);
        values += text;
    }
    return note + num(0, 4) + values;
}

// ------------------------------------------------------------ containers

inline QByteArray big32(quint32 v) {
    QByteArray b(4, '\0');
    putBig32(b, 0, v);
    return b;
}

inline QByteArray jpegWithExif(const QByteArray& jpeg, const QByteArray& tiff) {
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return jpeg.left(2) + "\xff\xe1" + char(length >> 8) + char(length & 0xff) + payload +
           jpeg.mid(2);
}

inline QByteArray pngChunk(const char* type, const QByteArray& data,
                           std::optional<quint32> length = std::nullopt) {
    const QByteArray typed = QByteArray(type) + data;
    return big32(length.value_or(quint32(data.size()))) + typed +
           big32(crc32Of(typed.constData(), typed.size()));
}

// The PNG with an eXIf chunk after its header, or before its end (after the
// picture's data, as some writers put it).
inline QByteArray pngWithChunk(const QByteArray& png, const QByteArray& chunk, bool afterData) {
    const qsizetype at = afterData ? png.size() - 12 : 8 + 25;
    return png.left(at) + chunk + png.mid(at);
}

// A WebP in the extended format: a VP8X header whose flags announce EXIF,
// the simple file's picture chunk, an EXIF chunk of the given length.
inline QByteArray webpWithExif(const QByteArray& simpleWebp, QSize size, const QByteArray& tiff,
                               std::optional<quint32> length = std::nullopt) {
    auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char(v >> (8 * i));
        return b;
    };
    QByteArray body = "WEBP";
    body += "VP8X" + le(10, 4) + char(0x08) + QByteArray(3, '\0') + le(size.width() - 1, 3) +
            le(size.height() - 1, 3);
    body += simpleWebp.mid(12);
    body += "EXIF" + le(length.value_or(quint32(tiff.size())), 4) + tiff;
    if (tiff.size() % 2)
        body += '\0';
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// A HEIF file of image through libheif's encoder, with tiff as its Exif
// item (none when empty); empty when no encoder for compression is there.
inline QByteArray heifWithExif(const QImage& picture, heif_compression_format compression,
                               const QByteArray& tiff) {
    heif_init(nullptr);
    QByteArray file;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, compression, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 50);
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        heif_image* image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y),
                        size_t(rgb.width()) * 3);
        heif_image_handle* handle = nullptr;
        const bool ok =
            heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code ==
                heif_error_Ok &&
            (tiff.isEmpty() ||
             heif_context_add_exif_metadata(ctx, handle, tiff.constData(), int(tiff.size())).code ==
                 heif_error_Ok);
        heif_image_handle_release(handle);
        heif_image_release(image);
        heif_encoder_release(encoder);
        if (ok)
            appendHeifFile(ctx, file);
    }
    heif_context_free(ctx);
    heif_deinit();
    return file;
}

inline QByteArray isoBox(const char* type, const QByteArray& content) {
    return big32(quint32(content.size() + 8)) + type + content;
}

// A minimal Canon CR3: its file type, and in 'moov' Canon's box with the
// two TIFF structures, then picture data nobody reads.
inline QByteArray cr3With(const QByteArray& cmt1, const QByteArray& cmt2) {
    static const char canon[16] = {'\x85', '\xc0', '\xb6', '\x87', '\x82', '\x0f', '\x11', '\xe0',
                                   '\x81', '\x11', '\xf4', '\xce', '\x46', '\x2b', '\x6a', '\x48'};
    const QByteArray ftyp = isoBox("ftyp", QByteArray("crx \0\0\0\1crx isom", 16));
    const QByteArray uuid =
        isoBox("uuid", QByteArray(canon, 16) + isoBox("CNCV", "CanonCR3_001/00.09.00/00.00.00") +
                           isoBox("CMT1", cmt1) + isoBox("CMT2", cmt2));
    return ftyp + isoBox("moov", uuid + isoBox("mvhd", QByteArray(100, '\0'))) +
           isoBox("mdat", QByteArray(4096, '\x55'));
}

// A minimal Fujifilm RAF: its header pointing to the JPEG preview that
// carries the EXIF, then RAW data nobody reads.
inline QByteArray rafWith(const QByteArray& jpeg, std::optional<quint32> jpegAt = std::nullopt) {
    QByteArray header = "FUJIFILMCCD-RAW 0201FF393501";
    header += QByteArray(160 - header.size(), '\0');
    putBig32(header, 84, jpegAt.value_or(160));
    putBig32(header, 88, quint32(jpeg.size()));
    return header + jpeg + QByteArray(4096, '\x22');
}

} // namespace velkar::test
