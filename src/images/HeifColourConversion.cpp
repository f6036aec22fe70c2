#include "images/HeifColourConversion.h"

#include <QImage>

#include <future>
#include <memory>
#include <new>
#include <system_error>

#include <libheif/heif.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace velkar {

namespace {

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using Scaler = std::unique_ptr<SwsContext, SwsFree>;

// Converts the rows [top, bottom) of a planar RGB picture, reduced or not,
// to the rows [outTop, outBottom) of image, in the screen's format.
bool convertBand(const uint8_t* const planes[3], const int strides[3], int width, int top,
                 int bottom, QImage& image, int outTop, int outBottom) {
    const int rows = bottom - top;
    const int outRows = outBottom - outTop;
    const bool reduced = image.width() != width || outRows != rows;
    // AV_PIX_FMT_RGB32 is QImage's RGB32: a 32-bit 0xffRRGGBB in the
    // machine's byte order. Reducing, each pixel is the average of the area
    // it covers, as with Qt's smooth scaling.
    const Scaler scaler(sws_getContext(width, rows, AV_PIX_FMT_GBRP, image.width(), outRows,
                                       AV_PIX_FMT_RGB32, reduced ? SWS_AREA : SWS_POINT, nullptr,
                                       nullptr, nullptr));
    if (!scaler)
        return false;
    const uint8_t* in[4] = {};
    for (int c = 0; c < 3; ++c)
        in[c] = planes[c] + qsizetype(top) * strides[c];
    uint8_t* out[4] = {image.scanLine(outTop)};
    const int outStrides[4] = {int(image.bytesPerLine())};
    return sws_scale(scaler.get(), in, strides, 0, rows, out, outStrides) == outRows;
}

} // namespace

heif_image* HeifColourConversion::planarRgb(const AVFrame& frame) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!desc)
        return nullptr;
    int matrix = 0;
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        matrix = SWS_CS_ITU709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        matrix = SWS_CS_ITU601;
        break;
    default:
        return nullptr;
    }
    if (frame.color_range != AVCOL_RANGE_JPEG || desc->nb_components != 3 ||
        desc->comp[0].depth != 8)
        return nullptr;
    const Scaler scaler(sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format),
                                       frame.width, frame.height, AV_PIX_FMT_GBRP, SWS_POINT,
                                       nullptr, nullptr, nullptr));
    if (!scaler ||
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(matrix), 1,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16) < 0)
        return nullptr;
    heif_image* image = nullptr;
    if (heif_image_create(frame.width, frame.height, heif_colorspace_RGB, heif_chroma_444, &image)
            .code != heif_error_Ok)
        return nullptr;
    // libswscale's planar RGB comes green, blue, red.
    const heif_channel channels[3] = {heif_channel_G, heif_channel_B, heif_channel_R};
    uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int c = 0; c < 3; ++c) {
        if (heif_image_add_plane(image, channels[c], frame.width, frame.height, 8).code !=
            heif_error_Ok) {
            heif_image_release(image);
            return nullptr;
        }
        planes[c] = heif_image_get_plane(image, channels[c], &strides[c]);
    }
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        frame.height) {
        heif_image_release(image);
        return nullptr;
    }
    return image;
}

QSize HeifColourConversion::shownSize(const QSize& size, const QSize& target) {
    const bool reduced = target.isValid() && !target.isEmpty() && target != size &&
                         target.width() <= size.width() && target.height() <= size.height();
    return reduced ? target : size;
}

QImage HeifColourConversion::screenImage(const heif_image* decoded, const QSize& target) {
    const heif_channel channels[3] = {heif_channel_G, heif_channel_B, heif_channel_R};
    const uint8_t* planes[3] = {};
    int strides[3] = {};
    for (int c = 0; c < 3; ++c) {
        if (heif_image_get_bits_per_pixel_range(decoded, channels[c]) != 8)
            return QImage();
        planes[c] = heif_image_get_plane_readonly(decoded, channels[c], &strides[c]);
        if (!planes[c])
            return QImage();
    }
    const QSize size(heif_image_get_width(decoded, heif_channel_R),
                     heif_image_get_height(decoded, heif_channel_R));
    if (size.isEmpty())
        return QImage();
    const QSize shown = shownSize(size, target);
    QImage image(shown, QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    // The tiles are decoded side by side, but this pass comes after them
    // all, so the user waits for every millisecond of it: the upper and
    // the lower half go on two cores. The halves meet where an output row
    // and a source row begin together, so both keep the whole picture's
    // scale; only the rows at the seam average over their own half.
    const int outSplit = shown.height() / 2;
    const int split = int((qint64(outSplit) * size.height()) / shown.height());
    if (outSplit < 1 || split < 1) {
        return convertBand(planes, strides, size.width(), 0, size.height(), image, 0,
                           shown.height())
                   ? image
                   : QImage();
    }
    const auto lowerHalf = [&] {
        return convertBand(planes, strides, size.width(), split, size.height(), image, outSplit,
                           shown.height());
    };
    std::future<bool> lower;
    try {
        lower = std::async(std::launch::async, lowerHalf);
    } catch (const std::system_error&) {
        // No thread to be had: both halves here.
        lower = std::async(std::launch::deferred, lowerHalf);
    }
    const bool upper = convertBand(planes, strides, size.width(), 0, split, image, 0, outSplit);
    return lower.get() && upper ? image : QImage();
}

} // namespace velkar
