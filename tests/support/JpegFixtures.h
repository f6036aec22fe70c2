#pragma once

// JPEG fixtures for the picture tests and benchmarks: files written with
// libjpeg at chosen sizes, qualities and content, and a plain libjpeg
// decoding to compare against. Header-only, so that every test can use it.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace velkar::test {

enum class JpegKind { Colour, Gray, Cmyk };

// A w x h picture with detail at every scale, so that the DCT methods and
// the scales give visibly different pixels.
inline unsigned char patternSample(int x, int y, int channel) {
    const double v = 128 + 60 * std::sin(x * 0.37 + channel) * std::cos(y * 0.23 - channel) +
                     40 * std::sin((x + 2 * y) * 0.05 * (channel + 1));
    const int noise = ((x * 7919 + y * 104729 + channel * 31) % 23) - 11;
    return static_cast<unsigned char>(std::clamp(int(v) + noise, 0, 255));
}

// Photograph-like content: smooth shading, edges and grain, so that the file
// size and the cost of decoding it are those of a real camera picture (flat
// colours decode unrealistically fast).
inline unsigned char photoSample(int x, int y, int channel) {
    const double shade = 60 * std::cos(y * 0.0021);
    const double wave = 40 * std::sin(x * 0.013) + 20 * std::sin(x * 0.11);
    const quint32 hash = quint32(x) * 2654435761u ^ quint32(y) * 40503u;
    const int grain = int((hash * 1664525u + 1013904223u) >> 28) - 8;
    const bool edge = ((x / 150) + (y / 150)) % 2 == 0;
    const int base = 110 + int(shade + wave) + (edge ? 25 : -25) + grain;
    const int offset[3] = {30, 0, -20 + y % 7};
    return static_cast<unsigned char>(std::clamp(base + offset[channel % 3], 0, 255));
}

using JpegSample = std::function<unsigned char(int x, int y, int channel)>;

// Runs libjpeg's compressor: setup(cinfo) after the defaults are set,
// writeRows(cinfo) to feed every scanline.
template <typename Setup, typename WriteRows>
inline QByteArray compressJpeg(int width, int height, int components, J_COLOR_SPACE space,
                               int quality, bool progressive, Setup&& setup,
                               WriteRows&& writeRows) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    setup(cinfo);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    writeRows(cinfo);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

inline QByteArray encodeJpeg(int width, int height, int quality = 90, bool progressive = false,
                             JpegKind kind = JpegKind::Colour,
                             const JpegSample& sample = patternSample) {
    const int components = kind == JpegKind::Gray ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    const J_COLOR_SPACE space = kind == JpegKind::Gray   ? JCS_GRAYSCALE
                                : kind == JpegKind::Cmyk ? JCS_CMYK
                                                         : JCS_RGB;
    return compressJpeg(
        width, height, components, space, quality, progressive, [](jpeg_compress_struct&) {},
        [&](jpeg_compress_struct& cinfo) {
            std::vector<unsigned char> row(size_t(width) * components);
            while (cinfo.next_scanline < cinfo.image_height) {
                const int y = int(cinfo.next_scanline);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < components; ++c)
                        row[size_t(x) * components + c] = sample(x, y, c);
                JSAMPROW rows[1] = {row.data()};
                jpeg_write_scanlines(&cinfo, rows, 1);
            }
        });
}

// A picture of one colour, cheap to make at any size. fullChroma keeps the
// colour at full resolution (4:4:4), as some editors write it; otherwise it
// is 4:2:0, as cameras write it.
inline constexpr QRgb FlatColour = qRgb(200, 120, 40);
inline QByteArray encodeFlatJpeg(int width, int height, bool progressive, bool fullChroma = false,
                                 int quality = 10) {
    return compressJpeg(
        width, height, 3, JCS_RGB, quality, progressive,
        [&](jpeg_compress_struct& cinfo) {
            if (fullChroma)
                cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
        },
        [&](jpeg_compress_struct& cinfo) {
            std::vector<unsigned char> row(size_t(width) * 3);
            for (int x = 0; x < width; ++x) {
                row[size_t(x) * 3] = uchar(qRed(FlatColour));
                row[size_t(x) * 3 + 1] = uchar(qGreen(FlatColour));
                row[size_t(x) * 3 + 2] = uchar(qBlue(FlatColour));
            }
            // One row handed over many times: a 16384 x 10000 picture is made
            // in a moment.
            std::vector<JSAMPROW> rows(64, row.data());
            while (cinfo.next_scanline < cinfo.image_height)
                jpeg_write_scanlines(
                    &cinfo, rows.data(),
                    std::min<JDIMENSION>(64, cinfo.image_height - cinfo.next_scanline));
        });
}

// Plain libjpeg decoding with the given parameters: RGB888 or Grayscale8.
inline QImage referenceDecode(const QByteArray& data, int scaleDenom, bool speed, bool gray,
                              J_DCT_METHOD method = JDCT_ISLOW) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scaleDenom);
    cinfo.dct_method = method;
    if (speed) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.two_pass_quantize = FALSE;
        cinfo.dither_mode = JDITHER_ORDERED;
    }
    if (gray)
        cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    QImage image(int(cinfo.output_width), int(cinfo.output_height),
                 cinfo.out_color_components == 1 ? QImage::Format_Grayscale8
                                                 : QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {image.scanLine(int(cinfo.output_scanline))};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// Appends bytes after the end of the picture so that the file has exactly
// size bytes; decoders stop at the end of the last scan.
inline QByteArray paddedTo(QByteArray jpeg, qsizetype size) {
    if (jpeg.size() < size)
        jpeg.append(QByteArray(size - jpeg.size(), '\0'));
    return jpeg;
}

// The position of the n-th (from 0) marker code after 0xFF, or -1.
inline qsizetype findMarker(const QByteArray& jpeg, unsigned char code, int n = 0) {
    for (qsizetype i = 0; i + 1 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xff && uchar(jpeg[i + 1]) == code && n-- == 0)
            return i;
    }
    return -1;
}

// A progressive JPEG whose second scan names a component the frame does not
// have: the header reads, the decoding fails (JERR_BAD_COMPONENT_ID).
inline QByteArray corruptSecondScan(QByteArray progressive) {
    const qsizetype sos = findMarker(progressive, 0xda, 1);
    if (sos >= 0)
        progressive[sos + 5] = char(0x77); // first component selector
    return progressive;
}

// The position of the frame header (baseline, extended or progressive),
// found by walking the segments from the start of the file; -1 when none.
inline qsizetype findFrameHeader(const QByteArray& jpeg) {
    qsizetype i = 2; // after the start of image
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xff) {
        const uchar code = uchar(jpeg[i + 1]);
        if (code >= 0xc0 && code <= 0xc2)
            return i;
        i += 2 + ((uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]));
    }
    return -1;
}

// The frame header rewritten to announce width x height; the data stays
// that of the picture's real size.
inline QByteArray withAnnouncedSize(QByteArray jpeg, int width, int height) {
    const qsizetype sof = findFrameHeader(jpeg);
    if (sof >= 0) {
        jpeg[sof + 5] = char(height >> 8);
        jpeg[sof + 6] = char(height & 0xff);
        jpeg[sof + 7] = char(width >> 8);
        jpeg[sof + 8] = char(width & 0xff);
    }
    return jpeg;
}

// A progressive JPEG whose last scan is repeated until the file holds count
// scans. libjpeg only warns about the repetitions, and each of them passes
// over the whole picture again.
inline QByteArray withScanCount(const QByteArray& progressive, int count) {
    int scans = 0;
    while (findMarker(progressive, 0xda, scans) >= 0)
        ++scans;
    const qsizetype last = findMarker(progressive, 0xda, scans - 1);
    const qsizetype end = progressive.size() - 2; // the end-of-image marker
    if (scans == 0 || last < 0 || end <= last || count < scans)
        return progressive;
    const QByteArray scan = progressive.mid(last, end - last);
    QByteArray out = progressive.left(end);
    out.reserve(out.size() + scan.size() * (count - scans) + 2);
    for (int i = scans; i < count; ++i)
        out += scan;
    return out + progressive.mid(end);
}

// The JPEG with an EXIF block (APP1) right after its start marker whose
// first image directory holds only the orientation tag, in big-endian
// ("MM") or little-endian ("II") byte order.
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation,
                                      bool bigEndian = true) {
    auto u16 = [bigEndian](int v) {
        const char hi = char((v >> 8) & 0xff), lo = char(v & 0xff);
        return bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                         : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    };
    auto u32 = [&u16, bigEndian](int v) {
        return bigEndian ? u16(v >> 16) + u16(v & 0xffff) : u16(v & 0xffff) + u16(v >> 16);
    };
    QByteArray tiff = bigEndian ? QByteArray("MM") : QByteArray("II");
    tiff += u16(42) + u32(8);              // header; the directory follows at 8
    tiff += u16(1);                        // one entry
    tiff += u16(0x0112) + u16(3) + u32(1); // orientation, SHORT, one value
    tiff += u16(orientation) + u16(0);     // the value, padded to four bytes
    tiff += u32(0);                        // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A segment of the given marker around payload, its length counted as JPEG
// counts it (the two length bytes included).
inline QByteArray jpegSegment(uchar marker, const QByteArray& payload) {
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff", 1);
    segment += char(marker);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    return segment + payload;
}

// The JPEG file with segments put right after its start marker, before any
// it already has (as editors put their comments before the EXIF block).
inline QByteArray withLeadingSegments(const QByteArray& jpeg, const QByteArray& segments) {
    return jpeg.left(2) + segments + jpeg.mid(2);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace velkar::test
