#pragma once

// PNG files written by libpng in every layout the format has (grey of 1 to
// 16 bits, grey with alpha, RGB and RGBA of 8 and 16 bits, palettes with
// and without transparency, interlaced or not), row by row, so that a
// picture of tens of megapixels costs a few rows to write. Header-only,
// shared by tests and benchmarks.

#include <QByteArray>
#include <QList>
#include <QRgba64>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <vector>

namespace velkar::test {

struct PngLayout {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
};

// The colour of pixel x, y in 16 bits a channel. Grey layouts take the red
// channel; palettes take the colours rounded to 8 bits (at most 256 of
// them, else the file is not written).
using PngSample = std::function<QRgba64(int x, int y)>;

namespace pngfixture {

inline bool hasAlpha(int colourType) {
    return colourType & PNG_COLOR_MASK_ALPHA;
}

inline quint32 toDepth(quint16 value, int depth) {
    const quint32 top = (1u << depth) - 1;
    return (quint32(value) * top + 32767) / 65535;
}

struct Writer {
    QByteArray out;
    std::vector<QRgb> palette; // 8-bit ARGB, in index order
};

inline void writeBytes(png_structp png, png_bytep data, size_t size) {
    static_cast<Writer*>(png_get_io_ptr(png))
        ->out.append(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QRgb eightBit(QRgba64 c) {
    return qRgba(int(toDepth(c.red(), 8)), int(toDepth(c.green(), 8)), int(toDepth(c.blue(), 8)),
                 int(toDepth(c.alpha(), 8)));
}

// Row y in the layout's packing.
inline void makeRow(const PngLayout& layout, const PngSample& sample, int width, int y,
                    const std::vector<QRgb>& palette, std::vector<png_byte>& row) {
    std::fill(row.begin(), row.end(), png_byte(0));
    const int depth = layout.bitDepth;
    auto put = [&](qsizetype& bit, quint32 value) {
        if (depth == 16) {
            row[size_t(bit / 8)] = png_byte(value >> 8);
            row[size_t(bit / 8 + 1)] = png_byte(value);
        } else if (depth == 8) {
            row[size_t(bit / 8)] = png_byte(value);
        } else {
            row[size_t(bit / 8)] |= png_byte(value << (8 - depth - bit % 8));
        }
        bit += depth;
    };
    qsizetype bit = 0;
    for (int x = 0; x < width; ++x) {
        const QRgba64 c = sample(x, y);
        switch (layout.colourType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const QRgb wanted = eightBit(c);
            const auto at = std::find(palette.begin(), palette.end(), wanted);
            put(bit, quint32(at - palette.begin()));
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            put(bit, toDepth(c.red(), depth));
            if (hasAlpha(layout.colourType))
                put(bit, toDepth(c.alpha(), depth));
            break;
        default:
            put(bit, toDepth(c.red(), depth));
            put(bit, toDepth(c.green(), depth));
            put(bit, toDepth(c.blue(), depth));
            if (hasAlpha(layout.colourType))
                put(bit, toDepth(c.alpha(), depth));
        }
    }
}

inline bool encode(Writer& w, const PngLayout& layout, const PngSample& sample, int width,
                   int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &w, writeBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), layout.bitDepth,
                 layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        bool transparent = false;
        for (const QRgb c : w.palette) {
            colours.push_back(
                png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
            transparent = transparent || qAlpha(c) != 255;
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        if (transparent)
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            makeRow(layout, sample, width, y, w.palette, row);
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace pngfixture

// The picture of width x height whose pixels sample gives, as a PNG file of
// layout; empty when it cannot be written (a palette of too many colours).
inline QByteArray pngEncoded(int width, int height, const PngLayout& layout,
                             const PngSample& sample) {
    using namespace pngfixture;
    Writer w;
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = eightBit(sample(x, y));
                if (std::find(w.palette.begin(), w.palette.end(), c) == w.palette.end()) {
                    if (w.palette.size() == size_t(1) << layout.bitDepth)
                        return QByteArray();
                    w.palette.push_back(c);
                }
            }
    }
    return encode(w, layout, sample, width, height) ? w.out : QByteArray();
}

} // namespace velkar::test
