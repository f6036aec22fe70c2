#include "images/HeifDecoder.h"

#include "images/DecodeLimits.h"
#include "images/HeifBoxGuard.h"
#include "images/HeifColourConversion.h"
#include "images/HeifHevcDecoder.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include <memory>
#include <new>

#include <libheif/heif.h>

namespace velkar {

namespace {

// The longest side libheif itself lets through; within it, the pixel count
// is bounded by isWithinDecodeLimits. libheif checks every image and tile it
// reads against it, but the canvas of a grid only at decoding and only
// against this side, so that is read here too (HeifBoxGuard).
constexpr int MaxHeifSide = 32768;

// libheif counts its users: the decoders it registers live from the first
// heif_init to the last heif_deinit.
struct HeifLibrary {
    HeifLibrary() {
        heif_init(nullptr);
        HeifHevcDecoder::registerOnce();
    }
    ~HeifLibrary() { heif_deinit(); }
    HeifLibrary(const HeifLibrary&) = delete;
    HeifLibrary& operator=(const HeifLibrary&) = delete;
};

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

QString message(const heif_error& e) {
    return QString::fromUtf8(e.message ? e.message : "");
}

// The primary image of data, whose bytes must outlive it; throws Error.
struct Primary {
    Context context;
    Handle handle;
    QSize size;
};

Primary openPrimary(const QByteArray& data) {
    Primary p;
    p.context.reset(heif_context_alloc());
    if (!p.context)
        throw Error(QCoreApplication::translate("velkar::HeifDecoder", "out of memory"));
    heif_context_set_maximum_image_size_limit(p.context.get(), MaxHeifSide);
    // A phone stores its photo as a grid of small tiles, each its own HEVC
    // picture: decoded side by side on every core, a 12-megapixel grid
    // takes a fraction of the time of one after the other.
    heif_context_set_max_decoding_threads(p.context.get(), qMax(1, QThread::idealThreadCount()));
    heif_error e = heif_context_read_from_memory_without_copy(p.context.get(), data.constData(),
                                                              size_t(data.size()), nullptr);
    if (e.code != heif_error_Ok)
        throw Error(message(e));
    if (!HeifBoxGuard::derivedCanvasesWithinLimits(data))
        throw Error(QCoreApplication::translate("velkar::HeifDecoder", "picture too large"));
    heif_image_handle* handle = nullptr;
    e = heif_context_get_primary_image_handle(p.context.get(), &handle);
    if (e.code != heif_error_Ok)
        throw Error(message(e));
    p.handle.reset(handle);
    // The size after the stored rotation and crop.
    p.size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    // The stored size too: that is what the codec makes before the crop.
    const QSize stored(heif_image_handle_get_ispe_width(handle),
                       heif_image_handle_get_ispe_height(handle));
    if (!isWithinDecodeLimits(p.size) || (stored.isValid() && !isWithinDecodeLimits(stored)))
        throw Error(QCoreApplication::translate("velkar::HeifDecoder", "picture too large"));
    return p;
}

} // namespace

QSize HeifDecoder::readSize(const QByteArray& data) {
    const HeifLibrary library;
    return openPrimary(data).size;
}

bool HeifDecoder::decode(const QByteArray& data, const QSize& target, QImage* image,
                         QString* error) {
    *image = QImage();
    const HeifLibrary library;
    try {
        const Primary p = openPrimary(data);
        const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get());
        const std::unique_ptr<heif_decoding_options, OptionsFree> options(
            heif_decoding_options_alloc());
        // High dynamic range pictures are shown in 8 bits like every other.
        options->convert_hdr_to_8bit = 1;
        const auto decodeAs = [&](heif_colorspace colorspace, heif_chroma chroma,
                                  heif_image** decoded) {
            options->decoder_id = nullptr;
            heif_error e =
                heif_decode_image(p.handle.get(), decoded, colorspace, chroma, options.get());
            if (e.code == heif_error_Decoder_plugin_error) {
                // What libavcodec refuses gets libheif's own decoder too,
                // and the reason it gives.
                options->decoder_id = "libde265";
                e = heif_decode_image(p.handle.get(), decoded, colorspace, chroma, options.get());
            }
            return e;
        };
        const int bits = heif_image_handle_get_luma_bits_per_pixel(p.handle.get());
        if (!alpha && (bits == 8 || bits < 0)) {
            // An opaque 8-bit picture (a phone's photo) as libheif lays out a
            // grid, planar RGB, so that it converts nothing more.
            heif_image* decoded = nullptr;
            const heif_error e = decodeAs(heif_colorspace_RGB, heif_chroma_444, &decoded);
            if (e.code == heif_error_Ok) {
                const HeifImage owned(decoded);
                *image = HeifColourConversion::screenImage(decoded, target);
                if (!image->isNull())
                    return true;
            } else if (e.code != heif_error_Unsupported_feature) {
                *error = message(e);
                return false;
            }
            // A kind libheif does not give in planar RGB (grey, say) or
            // more than 8 bits: the general way below.
        }
        // Four bytes a pixel, also without alpha (libheif then fills it
        // opaque): Qt scales 32-bit pixels several times faster than
        // 24-bit ones.
        heif_image* decoded = nullptr;
        const heif_error e = decodeAs(heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &decoded);
        if (e.code != heif_error_Ok) {
            *error = message(e);
            return false;
        }
        HeifImage owned(decoded);
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(decoded, heif_channel_interleaved);
        const int height = heif_image_get_height(decoded, heif_channel_interleaved);
        if (!plane || width <= 0 || height <= 0) {
            *error = QCoreApplication::translate("velkar::HeifDecoder", "no picture");
            return false;
        }
        // The decoded plane is shown without a copy at full size: the image
        // owns the libheif picture and releases it with its last copy.
        const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
        QImage wrapped(
            plane, width, height, stride, format,
            [](void* info) { heif_image_release(static_cast<heif_image*>(info)); },
            owned.release());
        if (alpha) {
            // Laid on white, as the picture area is.
            QImage opaque(wrapped.size(), QImage::Format_RGB32);
            opaque.fill(Qt::white);
            QPainter(&opaque).drawImage(0, 0, wrapped);
            wrapped = std::move(opaque);
        }
        const QSize shown = HeifColourConversion::shownSize(wrapped.size(), target);
        if (shown != wrapped.size())
            *image = wrapped.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        else
            *image = std::move(wrapped);
        return !image->isNull();
    } catch (const Error& e) {
        *error = e.message();
        return false;
    } catch (const std::bad_alloc&) {
        *error = QCoreApplication::translate("velkar::HeifDecoder", "out of memory");
        return false;
    }
}

QImage HeifDecoder::decodeThumbnail(const QByteArray& data) {
    const HeifLibrary library;
    try {
        const Primary p = openPrimary(data);
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_thumbnail_IDs(p.handle.get(), &id, 1) < 1)
            return {};
        heif_image_handle* found = nullptr;
        if (heif_image_handle_get_thumbnail(p.handle.get(), id, &found).code != heif_error_Ok)
            return {};
        const Handle thumbnail(found);
        const QSize size(heif_image_handle_get_width(found), heif_image_handle_get_height(found));
        if (size.isEmpty() || !isWithinDecodeLimits(size))
            return {};
        heif_image* decoded = nullptr;
        if (heif_decode_image(found, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                              nullptr)
                .code != heif_error_Ok)
            return {};
        const HeifImage owned(decoded);
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int width = heif_image_get_width(decoded, heif_channel_interleaved);
        const int height = heif_image_get_height(decoded, heif_channel_interleaved);
        if (!plane || width <= 0 || height <= 0)
            return {};
        // Copied: the libheif picture is released here.
        return QImage(plane, width, height, stride, QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_RGB32);
    } catch (const Error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace velkar
