#include "images/PngDecoder.h"

#include "images/DecodeLimits.h"
#include "images/RowReducer.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <png.h>

namespace velkar {

namespace {

// libpng's buffers for chunks other than the picture (text, colour
// profiles): no real file needs more, and a forged length asks for no more.
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t(8) << 20;

// Everything a decode holds, owned outside the frame that libpng's errors
// jump back to, so that a jump leaves nothing behind.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uchar* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    char message[256] = {};
    QSize target;
    QSize stored;
    QSize shown;
    bool interlaced = false;
    QImage image;           // rows made directly at the shown size
    std::vector<uchar> row; // one source row on its way to the reducer
    uchar* whole = nullptr; // an interlaced picture, before its reduction
    std::unique_ptr<RowReducer> reducer;

    PngRead() = default;
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    ~PngRead() {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(whole);
    }
};

void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (count > r->size - r->at)
        png_error(png, "PNG data cut short");
    std::memcpy(out, r->data + r->at, count);
    r->at += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
    qstrncpy(r->message, message ? message : "", sizeof(r->message));
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {
    // Warnings change nothing in what is shown; libpng would print them.
}

// The buffers for the rows, once the header is known. Throws bad_alloc.
void prepare(PngRead& r) {
    const qsizetype stride = qsizetype(r.stored.width()) * 4;
    if (r.interlaced) {
        // The seven passes fill every row several times: all are kept.
        r.whole = static_cast<uchar*>(std::malloc(size_t(stride) * size_t(r.stored.height())));
        if (!r.whole)
            throw std::bad_alloc();
    } else if (r.shown == r.stored) {
        r.image = QImage(r.shown, QImage::Format_RGB32);
        if (r.image.isNull())
            throw std::bad_alloc();
    } else {
        r.image = QImage(r.shown, QImage::Format_RGB32);
        if (r.image.isNull())
            throw std::bad_alloc();
        r.row.resize(size_t(stride));
        QImage* image = &r.image;
        r.reducer = std::make_unique<RowReducer>(r.stored, r.shown,
                                                 [image](int y) { return image->scanLine(y); });
    }
}

void takeRow(PngRead& r, uchar* row) {
    layOnWhite(row, r.stored.width());
    if (r.reducer)
        r.reducer->add(row);
}

// The frame libpng's errors jump back to: it holds nothing that needs
// destroying. False, with the reason in r.message, when the file fails.
bool readRows(PngRead& r) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, readBytes);
    png_set_chunk_malloc_max(r.png, MaxChunkBytes);
    png_read_info(r.png, r.info);
    r.stored =
        QSize(int(png_get_image_width(r.png, r.info)), int(png_get_image_height(r.png, r.info)));
    if (!isWithinDecodeLimits(r.stored)) {
        qstrncpy(r.message, "picture too large", sizeof(r.message));
        return false;
    }
    const bool reduced = r.target.isValid() && !r.target.isEmpty() &&
                         r.target.width() <= r.stored.width() &&
                         r.target.height() <= r.stored.height();
    r.shown = reduced ? r.target : r.stored;
    // Whatever the file holds, eight bits of blue, green, red and alpha, as
    // QImage lays out its 32-bit pixels.
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_BEFORE);
#endif
    r.interlaced = png_set_interlace_handling(r.png) > 1;
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(r.stored.width()) * 4)
        png_error(r.png, "unexpected row layout");
    prepare(r);
    const int height = r.stored.height();
    const size_t stride = size_t(r.stored.width()) * 4;
    if (r.interlaced) {
        for (int pass = 0; pass < 7; ++pass)
            for (int y = 0; y < height; ++y)
                png_read_row(r.png, r.whole + stride * size_t(y), nullptr);
        return true;
    }
    for (int y = 0; y < height; ++y) {
        uchar* row = r.reducer ? r.row.data() : r.image.scanLine(y);
        png_read_row(r.png, row, nullptr);
        takeRow(r, row);
    }
    return true;
}

// An interlaced picture, read whole, laid on white and reduced in its own
// buffer, which the image then owns.
QImage finishInterlaced(PngRead& r) {
    const size_t stride = size_t(r.stored.width()) * 4;
    for (int y = 0; y < r.stored.height(); ++y)
        layOnWhite(r.whole + stride * size_t(y), r.stored.width());
    const qsizetype shownStride = qsizetype(r.shown.width()) * 4;
    if (r.shown != r.stored) {
        uchar* whole = r.whole;
        RowReducer reducer(r.stored, r.shown,
                           [whole, shownStride](int y) { return whole + shownStride * y; });
        for (int y = 0; y < r.stored.height(); ++y)
            reducer.add(r.whole + stride * size_t(y));
        // Shrinking gives the memory back without moving the rows.
        if (void* smaller = std::realloc(r.whole, size_t(shownStride) * size_t(r.shown.height())))
            r.whole = static_cast<uchar*>(smaller);
    }
    uchar* owned = r.whole;
    r.whole = nullptr;
    return QImage(owned, r.shown.width(), r.shown.height(), shownStride, QImage::Format_RGB32,
                  std::free, owned);
}

} // namespace

bool PngDecoder::decode(const QByteArray& data, const QSize& target, QImage* image,
                        QString* error) {
    *image = QImage();
    try {
        PngRead r;
        r.data = reinterpret_cast<const uchar*>(data.constData());
        r.size = size_t(data.size());
        r.target = target;
        r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onError, onWarning);
        if (r.png)
            r.info = png_create_info_struct(r.png);
        if (!r.png || !r.info) {
            *error = QCoreApplication::translate("velkar::PngDecoder", "out of memory");
            return false;
        }
        if (!readRows(r)) {
            *error = qstrcmp(r.message, "picture too large") == 0
                         ? QCoreApplication::translate("velkar::PngDecoder", "picture too large")
                         : QString::fromUtf8(r.message);
            return false;
        }
        *image = r.interlaced ? finishInterlaced(r) : std::move(r.image);
        return !image->isNull();
    } catch (const std::bad_alloc&) {
        *error = QCoreApplication::translate("velkar::PngDecoder", "out of memory");
        return false;
    }
}

} // namespace velkar
