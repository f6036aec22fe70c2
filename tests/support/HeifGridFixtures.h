#pragma once

// HEIC files laid out as a phone writes them: the picture a grid of
// 512 x 512 HEVC tiles (a 12-megapixel photo is 8 x 6 of them, the grid's
// size cropping the padding of the last row and column), beside it a small
// thumbnail image. libheif's encoder in this Debian release writes only
// single images, so each tile and the thumbnail are encoded by libheif on
// their own and the file around them is assembled here box by box: one
// 'grid' item (its description in 'idat') that refers to its tiles with
// 'dimg', a 'thmb' reference from the thumbnail, the tiles' 'hvcC' and
// colour properties as libheif wrote them, and one 'mdat' with every coded
// tile. Beside them a HEIC of 10 bits a sample, as a phone's HDR photo.
// Header-only, shared by tests and benchmarks.

#include "support/PictureFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>

namespace velkar::test {

namespace heifgrid {

inline void put16(QByteArray& b, quint32 v) {
    b += char(v >> 8);
    b += char(v);
}
inline void put32(QByteArray& b, quint32 v) {
    for (int i = 3; i >= 0; --i)
        b += char(v >> (8 * i));
}
inline quint32 get32(const QByteArray& b, qsizetype at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}
inline QByteArray box(const char* type, const QByteArray& payload) {
    QByteArray b;
    put32(b, quint32(8 + payload.size()));
    b += QByteArray(type, 4);
    return b + payload;
}
inline QByteArray fullBox(const char* type, quint8 version, quint32 flags,
                          const QByteArray& payload) {
    QByteArray head;
    put32(head, (quint32(version) << 24) | (flags & 0xffffff));
    return box(type, head + payload);
}

// The boxes directly inside bytes[from, to), as (type, whole box).
inline QList<std::pair<QByteArray, QByteArray>> children(const QByteArray& bytes, qsizetype from,
                                                         qsizetype to) {
    QList<std::pair<QByteArray, QByteArray>> out;
    while (from + 8 <= to) {
        const quint32 size = get32(bytes, from);
        if (size < 8 || from + size > to)
            break;
        out.append({bytes.mid(from + 4, 4), bytes.mid(from, size)});
        from += size;
    }
    return out;
}

// What a single-image HEIC file of libheif's holds for its one image: the
// properties to carry over ('hvcC' and 'colr') and the coded picture.
struct CodedImage {
    QList<QByteArray> properties;
    QByteArray data;
};

inline CodedImage codedImage(const QByteArray& file) {
    CodedImage coded;
    for (const auto& [type, whole] : children(file, 0, file.size())) {
        if (type == "mdat") {
            coded.data = whole.mid(8);
        } else if (type == "meta") {
            for (const auto& [t1, b1] : children(whole, 12, whole.size()))
                if (t1 == "iprp")
                    for (const auto& [t2, b2] : children(b1, 8, b1.size()))
                        if (t2 == "ipco")
                            for (const auto& [t3, b3] : children(b2, 8, b2.size()))
                                if (t3 == "hvcC" || t3 == "colr")
                                    coded.properties << b3;
        }
    }
    return coded;
}

inline QByteArray ispe(QSize size) {
    QByteArray p;
    put32(p, quint32(size.width()));
    put32(p, quint32(size.height()));
    return fullBox("ispe", 0, 0, p);
}

} // namespace heifgrid

// The coded pieces of a grid picture: its tiles row by row, each encoded
// by libheif on its own, and its thumbnail.
struct HeifGridParts {
    QSize size;
    int tile = 0;
    int columns = 0;
    int rows = 0;
    QList<heifgrid::CodedImage> tiles;
    heifgrid::CodedImage thumbnail;
};

// picture cut into tile x tile HEVC tiles, with a thumbnail of
// thumbnailSide on its longer side when that is above 0. No tiles when
// libheif cannot encode HEVC.
inline HeifGridParts heifGridParts(const QImage& picture, int tile = 512, int quality = 80,
                                   int thumbnailSide = 320) {
    using namespace heifgrid;
    HeifGridParts parts;
    parts.size = picture.size();
    parts.tile = tile;
    parts.columns = (picture.width() + tile - 1) / tile;
    parts.rows = (picture.height() + tile - 1) / tile;
    // The last row and column are padded with the picture's edge, as an
    // encoder does; the grid's size crops them off again.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    for (int r = 0; r < parts.rows; ++r)
        for (int c = 0; c < parts.columns; ++c) {
            QImage piece(tile, tile, QImage::Format_RGB888);
            for (int y = 0; y < tile; ++y) {
                const uchar* from = rgb.constScanLine(std::min(r * tile + y, rgb.height() - 1));
                uchar* to = piece.scanLine(y);
                for (int x = 0; x < tile; ++x) {
                    const int sx = std::min(c * tile + x, rgb.width() - 1);
                    std::memcpy(to + 3 * x, from + 3 * sx, 3);
                }
            }
            const QByteArray file =
                heifEncoded({piece}, heif_compression_HEVC, 0, heif_orientation_normal, quality);
            if (file.isEmpty())
                return HeifGridParts();
            parts.tiles << codedImage(file);
        }
    if (thumbnailSide > 0) {
        const QImage small = picture.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation);
        parts.thumbnail = codedImage(
            heifEncoded({small}, heif_compression_HEVC, 0, heif_orientation_normal, quality));
        parts.thumbnail.properties.prepend(ispe(small.size()));
    }
    return parts;
}

namespace heifgrid {

// The HEIC file of parts as a derived item of derivedType ("grid" or
// "iovl") whose data is description, referring to the tiles row by row,
// turned by an 'irot' of rotation x 90 degrees anticlockwise when that is
// above 0. An empty array when parts has no tiles.
inline QByteArray derivedFile(const HeifGridParts& parts, int rotation, const char* derivedType,
                              const QByteArray& description) {
    if (parts.tiles.isEmpty())
        return QByteArray();
    const QList<CodedImage>& tiles = parts.tiles;
    const CodedImage& thumbnail = parts.thumbnail;
    const int tile = parts.tile;

    // Item ids: 1 the grid, 2.. the tiles, then the thumbnail.
    const quint32 gridId = 1;
    const quint32 thumbId = quint32(tiles.size()) + 2;
    const bool withThumbnail = !thumbnail.data.isEmpty();

    // The properties, each stored once, and every item's list of them.
    QList<QByteArray> properties;
    auto indexOf = [&](const QByteArray& property) {
        qsizetype i = properties.indexOf(property);
        if (i < 0) {
            properties << property;
            i = properties.size() - 1;
        }
        return quint8(i + 1);
    };
    QList<std::pair<quint32, QList<quint8>>> associations;
    QList<quint8> gridProperties{indexOf(ispe(parts.size))};
    for (const QByteArray& p : tiles.first().properties)
        if (p.mid(4, 4) == "colr")
            gridProperties << indexOf(p);
    if (rotation > 0) {
        QByteArray angle;
        angle += char(rotation & 3);
        gridProperties << quint8(0x80 | indexOf(box("irot", angle)));
    }
    associations.append({gridId, gridProperties});
    for (int i = 0; i < tiles.size(); ++i) {
        QList<quint8> own{indexOf(ispe(QSize(tile, tile)))};
        for (const QByteArray& p : tiles[i].properties)
            own << quint8((p.mid(4, 4) == "hvcC" ? 0x80 : 0) | indexOf(p));
        associations.append({quint32(i + 2), own});
    }
    if (withThumbnail) {
        QList<quint8> own;
        for (const QByteArray& p : thumbnail.properties)
            own << quint8((p.mid(4, 4) == "hvcC" ? 0x80 : 0) | indexOf(p));
        associations.append({thumbId, own});
    }
    QByteArray ipco;
    for (const QByteArray& p : properties)
        ipco += p;
    QByteArray ipma;
    put32(ipma, quint32(associations.size()));
    for (const auto& [id, list] : associations) {
        put16(ipma, id);
        ipma += char(list.size());
        for (quint8 p : list)
            ipma += char(p);
    }
    const QByteArray iprp = box("iprp", box("ipco", ipco) + fullBox("ipma", 0, 0, ipma));

    QByteArray hdlr(4, '\0');
    hdlr += "pict";
    hdlr += QByteArray(13, '\0');
    QByteArray pitm;
    put16(pitm, gridId);
    QByteArray infos;
    auto infe = [](quint32 id, const char* type) {
        QByteArray e;
        put16(e, id);
        put16(e, 0);
        e += QByteArray(type, 4);
        e += '\0';
        return fullBox("infe", 2, 0, e);
    };
    const quint32 itemCount = quint32(tiles.size()) + 1 + (withThumbnail ? 1 : 0);
    put16(infos, itemCount);
    infos += infe(gridId, derivedType);
    for (int i = 0; i < tiles.size(); ++i)
        infos += infe(quint32(i + 2), "hvc1");
    if (withThumbnail)
        infos += infe(thumbId, "hvc1");
    QByteArray dimg;
    put16(dimg, gridId);
    put16(dimg, quint32(tiles.size()));
    for (int i = 0; i < tiles.size(); ++i)
        put16(dimg, quint32(i + 2));
    QByteArray refs = box("dimg", dimg);
    if (withThumbnail) {
        QByteArray thmb;
        put16(thmb, thumbId);
        put16(thmb, 1);
        put16(thmb, gridId);
        refs += box("thmb", thmb);
    }
    const QByteArray& grid = description;

    // The item locations: the grid in 'idat', the coded pictures in 'mdat'
    // at mdatData (known once the size of everything before it is).
    auto meta = [&](quint32 mdatData) {
        QByteArray iloc;
        iloc += char(0x44); // offset and length of 4 bytes
        iloc += char(0x00); // no base offset, no index
        put16(iloc, itemCount);
        put16(iloc, gridId);
        put16(iloc, 1); // construction method 1: idat
        put16(iloc, 0);
        put16(iloc, 1);
        put32(iloc, 0);
        put32(iloc, quint32(grid.size()));
        quint32 at = mdatData;
        auto located = [&](quint32 id, const QByteArray& data) {
            put16(iloc, id);
            put16(iloc, 0);
            put16(iloc, 0);
            put16(iloc, 1);
            put32(iloc, at);
            put32(iloc, quint32(data.size()));
            at += quint32(data.size());
        };
        for (int i = 0; i < tiles.size(); ++i)
            located(quint32(i + 2), tiles[i].data);
        if (withThumbnail)
            located(thumbId, thumbnail.data);
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, hdlr) + fullBox("pitm", 0, 0, pitm) +
                           fullBox("iinf", 0, 0, infos) + fullBox("iref", 0, 0, refs) + iprp +
                           box("idat", grid) + fullBox("iloc", 1, 0, iloc));
    };
    QByteArray ftyp("heic", 4);
    put32(ftyp, 0);
    ftyp += QByteArray("mif1heic", 8);
    const QByteArray head = box("ftyp", ftyp);
    const quint32 mdatData = quint32(head.size() + meta(0).size() + 8);
    QByteArray mdat;
    for (const CodedImage& t : tiles)
        mdat += t.data;
    if (withThumbnail)
        mdat += thumbnail.data;
    return head + meta(mdatData) + box("mdat", mdat);
}

} // namespace heifgrid

// The HEIC file of parts, the grid turned by an 'irot' of rotation x 90
// degrees anticlockwise when that is above 0. An empty array when parts
// has no tiles.
inline QByteArray heifGridFile(const HeifGridParts& parts, int rotation = 0) {
    using namespace heifgrid;
    QByteArray grid;
    grid += '\0'; // version
    grid += '\0'; // flags: 16-bit sizes
    grid += char(parts.rows - 1);
    grid += char(parts.columns - 1);
    put16(grid, quint32(parts.size.width()));
    put16(grid, quint32(parts.size.height()));
    return derivedFile(parts, rotation, "grid", grid);
}

// The description of an overlay ('iovl'): a white canvas of canvas size,
// in 32-bit fields when wide, each of the tiles of parts at its place in
// the grid they were cut from.
inline QByteArray heifOverlayDescription(const HeifGridParts& parts, QSize canvas, bool wide) {
    using namespace heifgrid;
    const auto field = [wide](QByteArray& b, qint32 v) {
        if (wide)
            put32(b, quint32(v));
        else
            put16(b, quint32(v));
    };
    QByteArray overlay;
    overlay += '\0';               // version
    overlay += char(wide ? 1 : 0); // flags: the size of the fields
    for (int c = 0; c < 4; ++c)
        put16(overlay, 0xffff); // the fill colour, RGBA
    field(overlay, canvas.width());
    field(overlay, canvas.height());
    for (int r = 0; r < parts.rows; ++r)
        for (int c = 0; c < parts.columns; ++c) {
            field(overlay, c * parts.tile);
            field(overlay, r * parts.tile);
        }
    return overlay;
}

// picture as a HEIC file whose primary image is an overlay of its tiles on
// a canvas of picture's size, or of canvas when that is valid (announcing a
// canvas of any size with the tiles left as they are). Empty when libheif
// cannot encode HEVC.
inline QByteArray heifOverlay(const QImage& picture, int tile, bool wide, QSize canvas = {}) {
    const HeifGridParts parts = heifGridParts(picture, tile, 90, 0);
    if (parts.tiles.isEmpty())
        return QByteArray();
    return heifgrid::derivedFile(
        parts, 0, "iovl",
        heifOverlayDescription(parts, canvas.isValid() ? canvas : picture.size(), wide));
}

// picture as a HEIC grid file in one step; see heifGridParts and
// heifGridFile.
inline QByteArray heifGrid(const QImage& picture, int tile = 512, int quality = 80,
                           int thumbnailSide = 320, int rotation = 0) {
    return heifGridFile(heifGridParts(picture, tile, quality, thumbnailSide), rotation);
}

} // namespace velkar::test

namespace velkar::test {

// picture as a HEIC file of 10 bits a sample (as a phone's HDR photo),
// encoded by libheif; empty when its HEVC encoder cannot.
inline QByteArray heif10Bit(const QImage& picture) {
    heif_init(nullptr);
    QByteArray file;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RRGGBB_LE, &image)
                .code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(),
                             10);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                const int v[3] = {qRed(p) * 4, qGreen(p) * 4, qBlue(p) * 4};
                for (int c = 0; c < 3; ++c) {
                    uint8_t* at = plane + qsizetype(y) * stride + (x * 3 + c) * 2;
                    at[0] = uint8_t(v[c] & 0xff);
                    at[1] = uint8_t(v[c] >> 8);
                }
            }
        heif_image_handle* handle = nullptr;
        if (heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code ==
            heif_error_Ok) {
            heif_image_handle_release(handle);
            appendHeifFile(ctx, file);
        }
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    heif_deinit();
    return file;
}

} // namespace velkar::test
