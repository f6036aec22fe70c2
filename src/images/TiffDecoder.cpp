#include "images/TiffDecoder.h"

#include "images/DecodeLimits.h"
#include "images/ExifOrientation.h"
#include "images/RowReducer.h"

#include <QCoreApplication>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

namespace velkar {

namespace {

// The rows decoded at a time when a strip is taller: libtiff reads a strip
// only as far down as the rows asked for.
constexpr qint64 MaxBandBytes = qint64(4) << 20;

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::TiffDecoder", text);
}

// The file's bytes as libtiff reads them, and the last error it reported.
struct TiffSource {
    const QByteArray* data = nullptr;
    qint64 at = 0;
    QString error;
};

tmsize_t readBytes(thandle_t handle, void* out, tmsize_t count) {
    auto* s = static_cast<TiffSource*>(handle);
    const qint64 available = qMax<qint64>(0, s->data->size() - s->at);
    const qint64 n = qMin<qint64>(count, available);
    if (n > 0)
        std::memcpy(out, s->data->constData() + s->at, size_t(n));
    s->at += n;
    return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<TiffSource*>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = s->at;
    else if (whence == SEEK_END)
        base = s->data->size();
    if (offset > toff_t(std::numeric_limits<qint64>::max() - base))
        return toff_t(-1);
    s->at = base + qint64(offset);
    return toff_t(s->at);
}

int closeNothing(thandle_t) {
    return 0;
}

toff_t sizeOf(thandle_t handle) {
    return toff_t(static_cast<TiffSource*>(handle)->data->size());
}

// The bytes are in memory already: libtiff reads strips straight from them.
int mapBytes(thandle_t handle, void** base, toff_t* size) {
    const auto* s = static_cast<TiffSource*>(handle);
    *base = const_cast<char*>(s->data->constData());
    *size = toff_t(s->data->size());
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* source, const char*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    static_cast<TiffSource*>(source)->error = QString::fromUtf8(text);
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    // Warnings change nothing in what is shown; libtiff would print them.
    return 1;
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// One row of libtiff's RGBA raster (red in the lowest byte, alpha
// premultiplied) as an opaque row of QImage's RGB32, laid on white.
// from and to may be the same row.
void toScreenRow(const uint32_t* from, int width, uchar* to) {
    auto* out = reinterpret_cast<QRgb*>(to);
    for (int x = 0; x < width; ++x) {
        const uint32_t p = from[x];
        const int white = 255 - int(TIFFGetA(p));
        out[x] = qRgb(qMin(255, int(TIFFGetR(p)) + white), qMin(255, int(TIFFGetG(p)) + white),
                      qMin(255, int(TIFFGetB(p)) + white));
    }
}

} // namespace

bool TiffDecoder::decode(const QByteArray& data, const QSize& target, QImage* image,
                         QString* error) {
    *image = QImage();
    TiffSource source;
    source.data = &data;
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) {
        *error = tr("out of memory");
        return false;
    }
    // No single buffer of libtiff's beyond what a whole picture may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(MaxDecodedPictureBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, nullptr);
    const std::unique_ptr<TIFF, TiffClose> tiff(
        TIFFClientOpenExt("picture", "r", &source, readBytes, writeNothing, seekTo, closeNothing,
                          sizeOf, mapBytes, unmapNothing, options.get()));
    if (!tiff) {
        *error = source.error;
        return false;
    }
    uint32_t width = 0, height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    if (width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX) ||
        !isWithinDecodeLimits(QSize(int(width), int(height)))) {
        *error = tr("picture too large");
        return false;
    }
    const QSize stored{int(width), int(height)};
    // The orientation tag numbers its values as EXIF does.
    const int turn = orientation >= 1 && orientation <= 8 ? orientation : 1;
    const QSize storedTarget = swapsSides(turn) ? target.transposed() : target;
    const bool reduced = storedTarget.isValid() && !storedTarget.isEmpty() &&
                         storedTarget.width() <= stored.width() &&
                         storedTarget.height() <= stored.height() && storedTarget != stored;
    const QSize shown = reduced ? storedTarget : stored;

    char message[1024] = {};
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageOK(tiff.get(), message) ||
        !TIFFRGBAImageBegin(&rgba, tiff.get(), 0, message)) {
        *error = QString::fromUtf8(message);
        return false;
    }
    const auto end =
        std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)>(&rgba, TIFFRGBAImageEnd);
    // The rows as stored: the turn comes after the reduction.
    rgba.req_orientation = rgba.orientation;

    // A band is a strip, or a row of tiles, so that each is decoded once.
    uint32_t unit = 0;
    if (TIFFIsTiled(tiff.get()))
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &unit);
    const qint64 rowBytes = qint64(width) * 4;
    const int band = int(qBound<qint64>(1, qMin<qint64>(unit, MaxBandBytes / rowBytes), height));
    try {
        QImage out(shown, QImage::Format_RGB32);
        if (out.isNull())
            throw std::bad_alloc();
        // At full size libtiff decodes straight into the picture's rows,
        // each then converted where it lies; reduced, into a band of its own.
        std::vector<uint32_t> raster;
        std::vector<uchar> row;
        std::unique_ptr<RowReducer> reducer;
        if (reduced) {
            raster.resize(size_t(width) * size_t(band));
            row.resize(size_t(rowBytes));
            reducer = std::make_unique<RowReducer>(stored, shown,
                                                   [&out](int y) { return out.scanLine(y); });
        }
        for (int top = 0; top < stored.height(); top += band) {
            const int rows = qMin(band, stored.height() - top);
            rgba.row_offset = top;
            rgba.col_offset = 0;
            // RGB32 rows of a 32-bit picture follow each other without a gap.
            uint32_t* into =
                reducer ? raster.data() : reinterpret_cast<uint32_t*>(out.scanLine(top));
            if (!TIFFRGBAImageGet(&rgba, into, width, uint32_t(rows))) {
                *error = source.error;
                return false;
            }
            for (int r = 0; r < rows; ++r) {
                const uint32_t* from = into + size_t(r) * width;
                if (reducer) {
                    toScreenRow(from, stored.width(), row.data());
                    reducer->add(row.data());
                } else {
                    toScreenRow(from, stored.width(), out.scanLine(top + r));
                }
            }
        }
        *image = turn == 1 ? std::move(out) : orientedImage(out, turn);
        return !image->isNull();
    } catch (const std::bad_alloc&) {
        *error = tr("out of memory");
        return false;
    }
}

} // namespace velkar
