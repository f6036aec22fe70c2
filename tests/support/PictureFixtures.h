#pragma once

// Fixtures of the picture kinds beside JPEG, made by the tests themselves:
// PNG, GIF, WebP and TIFF written with Qt's writers, HEIC and AVIF with
// libheif's encoders, and camera RAW files as minimal DNGs (a TIFF file with
// a small CFA raw image and a JPEG preview) assembled byte by byte. Beside
// them the forgeries: headers rewritten to announce other sizes, previews
// pointing past the end. Header-only, shared by tests and benchmarks.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QSize>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace velkar::test {

// Four flat quadrants, so that the orientation of a decoded picture shows
// in its corners, also after lossy coding and reduction: red top left,
// green top right, blue bottom left, white bottom right.
inline QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(x, y,
                           bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                  : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

// Which quadrant colour a pixel is nearest to: 'R', 'G', 'B' or 'W'.
inline char quadrantColour(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > 160 && g > 160 && b > 160)
        return 'W';
    if (r >= g && r >= b)
        return 'R';
    return g >= b ? 'G' : 'B';
}

// The colours of the four corners, clockwise from the top left ("RGWB" for
// quadrants() as made).
inline QByteArray cornerColours(const QImage& image) {
    const int w = image.width() - 2, h = image.height() - 2;
    QByteArray corners;
    for (const QPoint& p : {QPoint(1, 1), QPoint(w, 1), QPoint(w, h), QPoint(1, h)})
        corners += quadrantColour(image.pixel(p));
    return corners;
}

// The picture in format through Qt's writer, with the orientation given
// where the format stores one (TIFF).
inline QByteArray qtEncoded(const QImage& image, const char* format,
                            QImageIOHandler::Transformations transformation = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

// Appends the HEIF file ctx holds to file.
inline void appendHeifFile(heif_context* ctx, QByteArray& file) {
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    heif_context_write(ctx, &writer, &file);
}

// HEIF files through libheif's encoders: each picture one image, primary the
// one that is the file's primary image, each stored with orientation, the
// encoder given the named parameters (x265's own as "x265:name").
inline QByteArray heifEncoded(const QList<QImage>& images, heif_compression_format compression,
                              int primary = 0,
                              heif_orientation orientation = heif_orientation_normal,
                              int quality = 90,
                              const QList<std::pair<const char*, const char*>>& parameters = {}) {
    heif_init(nullptr);
    QByteArray file;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, compression, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, quality);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = orientation;
        bool ok = true;
        for (const auto& [name, value] : parameters)
            ok =
                ok && heif_encoder_set_parameter_string(encoder, name, value).code == heif_error_Ok;
        for (int i = 0; i < images.size() && ok; ++i) {
            const QImage rgb = images[i].convertToFormat(QImage::Format_RGB888);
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
            ok = heif_context_encode_image(ctx, image, encoder, options, &handle).code ==
                 heif_error_Ok;
            if (ok && i == primary)
                heif_context_set_primary_image(ctx, handle);
            heif_image_handle_release(handle);
            heif_image_release(image);
        }
        heif_encoding_options_free(options);
        heif_encoder_release(encoder);
        if (ok)
            appendHeifFile(ctx, file);
    }
    heif_context_free(ctx);
    heif_deinit();
    return file;
}

inline bool canEncode(heif_compression_format compression) {
    heif_init(nullptr);
    const bool can = heif_have_encoder_for_format(compression) != 0;
    heif_deinit();
    return can;
}

// ---------------------------------------------------------------- forgeries

inline void putBig32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

inline quint32 crc32Of(const char* data, qsizetype size) {
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header announces width x height, its checksum made right, so
// that only the size can give it away.
inline QByteArray pngAnnouncing(QByteArray png, quint32 width, quint32 height) {
    putBig32(png, 16, width);
    putBig32(png, 20, height);
    putBig32(png, 29, crc32Of(png.constData() + 12, 17));
    return png;
}

// A GIF whose screen and first image announce width x height.
inline QByteArray gifAnnouncing(QByteArray gif, quint16 width, quint16 height) {
    auto put = [&](qsizetype at) {
        gif[at] = char(width & 0xff);
        gif[at + 1] = char(width >> 8);
        gif[at + 2] = char(height & 0xff);
        gif[at + 3] = char(height >> 8);
    };
    put(6);
    const qsizetype descriptor = gif.indexOf('\x2c', 13);
    if (descriptor > 0)
        put(descriptor + 5);
    return gif;
}

// A lossy WebP whose frame announces width x height (at most 16383 each).
inline QByteArray webpAnnouncing(QByteArray webp, quint16 width, quint16 height) {
    const qsizetype start = webp.indexOf(QByteArray("\x9d\x01\x2a", 3));
    if (start > 0) {
        webp[start + 3] = char(width & 0xff);
        webp[start + 4] = char((width >> 8) & 0x3f);
        webp[start + 5] = char(height & 0xff);
        webp[start + 6] = char((height >> 8) & 0x3f);
    }
    return webp;
}

// Every 'ispe' property (the stored size of each image) set to width x
// height.
inline QByteArray heifAnnouncing(QByteArray heif, quint32 width, quint32 height) {
    for (qsizetype at = heif.indexOf("ispe"); at > 0; at = heif.indexOf("ispe", at + 4)) {
        putBig32(heif, at + 8, width);
        putBig32(heif, at + 12, height);
    }
    return heif;
}

// The grid of a HEIF file (its 'idat' payload, in a file whose picture is a
// grid of tiles) set to announce width x height, with the stored sizes left
// as they were.
inline QByteArray heifGridAnnouncing(QByteArray heif, quint32 width, quint32 height) {
    const qsizetype idat = heif.indexOf("idat");
    if (idat < 0)
        return QByteArray();
    const qsizetype grid = idat + 4;
    const bool wide = quint8(heif[grid + 1]) & 1;
    if (wide) {
        putBig32(heif, grid + 4, width);
        putBig32(heif, grid + 8, height);
    } else {
        heif[grid + 4] = char(width >> 8);
        heif[grid + 5] = char(width);
        heif[grid + 6] = char(height >> 8);
        heif[grid + 7] = char(height);
    }
    return heif;
}

// ---------------------------------------------------------------- TIFF and DNG

// A little-endian TIFF file assembled entry by entry.
class TiffBuilder {
public:
    struct Entry {
        quint16 tag;
        quint16 type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG
        QList<quint32> values;
        QByteArray text; // ASCII
    };
    using Ifd = QList<Entry>;

    static Entry shorts(quint16 tag, QList<quint32> v) { return {tag, 3, std::move(v), {}}; }
    static Entry longs(quint16 tag, QList<quint32> v) { return {tag, 4, std::move(v), {}}; }
    static Entry bytes(quint16 tag, QList<quint32> v) { return {tag, 1, std::move(v), {}}; }
    static Entry ascii(quint16 tag, const QByteArray& s) { return {tag, 2, {}, s + '\0'}; }

    // Appends data to the file; its offset.
    quint32 addData(const QByteArray& data) {
        align();
        const quint32 at = quint32(m_file.size());
        m_file += data;
        return at;
    }
    // Writes an IFD (entries sorted by tag); its offset. The first one
    // written is the file's IFD0.
    quint32 addIfd(Ifd ifd) {
        std::sort(ifd.begin(), ifd.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        // Values longer than four bytes go first, before the directory.
        QList<quint32> valueOffsets;
        for (const Entry& e : ifd) {
            const QByteArray v = valueBytes(e);
            valueOffsets << (v.size() > 4 ? addData(v) : 0);
        }
        align();
        const quint32 at = quint32(m_file.size());
        put16(quint16(ifd.size()));
        for (int i = 0; i < ifd.size(); ++i) {
            const Entry& e = ifd[i];
            const QByteArray v = valueBytes(e);
            put16(e.tag);
            put16(e.type);
            put32(quint32(e.type == 2 ? e.text.size() : e.values.size()));
            if (v.size() > 4)
                put32(valueOffsets[i]);
            else
                m_file += v + QByteArray(4 - v.size(), '\0');
        }
        put32(0);
        if (m_firstIfd == 0)
            m_firstIfd = at;
        return at;
    }
    void setFirstIfd(quint32 at) { m_firstIfd = at; }
    QByteArray file() const {
        QByteArray f = m_file;
        for (int i = 0; i < 4; ++i)
            f[4 + i] = char(m_firstIfd >> (8 * i));
        return f;
    }

private:
    static QByteArray valueBytes(const Entry& e) {
        if (e.type == 2)
            return e.text;
        QByteArray v;
        for (quint32 x : e.values)
            for (int i = 0; i < (e.type == 1 ? 1 : e.type == 3 ? 2 : 4); ++i)
                v += char(x >> (8 * i));
        return v;
    }
    void align() {
        if (m_file.size() % 2)
            m_file += '\0';
    }
    void put16(quint16 v) {
        m_file += char(v & 0xff);
        m_file += char(v >> 8);
    }
    void put32(quint32 v) {
        for (int i = 0; i < 4; ++i)
            m_file += char(v >> (8 * i));
    }

    QByteArray m_file = QByteArray("II\x2a\0\0\0\0\0", 8);
    quint32 m_firstIfd = 0;
};

struct DngOptions {
    int orientation = 1;           // the TIFF Orientation of the RAW
    bool withPreview = true;       // a JPEG preview in IFD0
    qint64 previewOffsetShift = 0; // moves the preview's offset (past the end)
    qint64 previewLength = -1;     // announced length; -1: the JPEG's own
};

// A minimal DNG: IFD0 is the preview (a JPEG of previewSize, as a camera
// stores its full-size rendering) with the camera's orientation, its SubIFD
// a small uncompressed 16-bit CFA raw image that no test develops.
inline QByteArray minimalDng(const QByteArray& jpeg, const QSize& previewSize,
                             const DngOptions& o = {}) {
    using T = TiffBuilder;
    TiffBuilder tiff;
    constexpr quint32 RawSide = 64;
    const quint32 rawAt = tiff.addData(QByteArray(RawSide * RawSide * 2, '\x10'));
    const quint32 rawIfd = tiff.addIfd({
        T::longs(254, {0}),
        T::longs(256, {RawSide}),
        T::longs(257, {RawSide}),
        T::shorts(258, {16}),
        T::shorts(259, {1}),
        T::shorts(262, {32803}),
        T::longs(273, {rawAt}),
        T::shorts(277, {1}),
        T::longs(278, {RawSide}),
        T::longs(279, {RawSide * RawSide * 2}),
        T::shorts(284, {1}),
        T::shorts(33421, {2, 2}),
        T::bytes(33422, {0, 1, 1, 2}),
    });
    const quint32 jpegAt = o.withPreview ? tiff.addData(jpeg) : 0;
    T::Ifd ifd0{
        T::longs(254, {1}),
        T::ascii(271, "Velkar"),
        T::ascii(272, "Test"),
        T::shorts(274, {quint32(o.orientation)}),
        T::longs(330, {rawIfd}),
        T::bytes(50706, {1, 4, 0, 0}),
        T::ascii(50708, "Velkar Test"),
    };
    if (o.withPreview) {
        ifd0 << T::longs(256, {quint32(previewSize.width())})
             << T::longs(257, {quint32(previewSize.height())}) << T::shorts(258, {8, 8, 8})
             << T::shorts(259, {7}) << T::shorts(262, {6})
             << T::longs(273, {quint32(jpegAt + o.previewOffsetShift)}) << T::shorts(277, {3})
             << T::longs(278, {quint32(previewSize.height())})
             << T::longs(279, {quint32(o.previewLength < 0 ? jpeg.size() : o.previewLength)});
    } else {
        ifd0 << T::longs(256, {8}) << T::longs(257, {8}) << T::shorts(258, {8, 8, 8})
             << T::shorts(259, {1}) << T::shorts(262, {2});
    }
    tiff.setFirstIfd(tiff.addIfd(ifd0));
    return tiff.file();
}

// A TIFF whose only IFD announces width x height over a strip of a few
// bytes.
inline QByteArray tiffAnnouncing(quint32 width, quint32 height) {
    using T = TiffBuilder;
    TiffBuilder tiff;
    const quint32 at = tiff.addData(QByteArray(64, '\x7f'));
    tiff.addIfd({T::longs(256, {width}), T::longs(257, {height}), T::shorts(258, {8, 8, 8}),
                 T::shorts(259, {1}), T::shorts(262, {2}), T::longs(273, {at}), T::shorts(277, {3}),
                 T::longs(278, {height}), T::longs(279, {64})});
    return tiff.file();
}

} // namespace velkar::test

namespace velkar::test {

// A GIF of several frames with a 128-colour table, coded without
// compression: every code is a byte, and a clear code every hundred pixels
// keeps the code width at eight bits.
inline QByteArray gifOf(const QList<QImage>& frames) {
    const int w = frames.first().width(), h = frames.first().height();
    QByteArray gif("GIF89a");
    auto put16 = [&](int v) {
        gif += char(v & 0xff);
        gif += char(v >> 8);
    };
    put16(w);
    put16(h);
    gif += char(0xf6); // a global table of 2^(6+1) colours
    gif += '\0';
    gif += '\0';
    const QList<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                              qRgb(255, 255, 255)};
    for (int i = 0; i < 128; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        gif += char(qRed(c));
        gif += char(qGreen(c));
        gif += char(qBlue(c));
    }
    for (const QImage& frame : frames) {
        gif += '\x2c';
        put16(0);
        put16(0);
        put16(w);
        put16(h);
        gif += '\0';
        gif += char(7); // minimum code size: codes of eight bits
        QByteArray codes;
        int sinceClear = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (sinceClear++ % 100 == 0)
                    codes += char(128);
                const QRgb p = frame.pixel(x, y);
                int index = 0;
                for (int i = 0; i < palette.size(); ++i)
                    if (quadrantColour(palette[i]) == quadrantColour(p))
                        index = i;
                codes += char(index);
            }
        codes += char(129); // end of information
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += '\0';
    }
    gif += '\x3b';
    return gif;
}

} // namespace velkar::test
