#include "images/HeifDecoder.h"

#include "images/DecodeLimits.h"
#include "util/Errors.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <system_error>

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace velkar {

namespace {

// The longest side libheif itself lets through; within it, the pixel count
// is bounded by isWithinDecodeLimits. libheif checks every image and tile it
// reads against it, but the canvas of a grid only at decoding and only
// against this side, so that is read here too (checkDerivedCanvases).
constexpr int MaxHeifSide = 32768;

// ------------------------------------------------------------ derived canvases

// The canvas of a grid or an overlay is a size of its own, stored in the
// item's data, and libheif allocates it whole before it decodes a tile,
// checking it only against its limit of a side: a file of a few hundred
// bytes can ask for 32767 x 32767 pixels. libheif 1.15 gives no access to
// that data, so the few boxes that lead to it are read here.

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
        if (size == 0)
            return 0;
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
    QList<std::pair<quint64, quint64>> extents; // offset, length
};

// The first bytes of an item's data (fewer when it has fewer).
QByteArray itemHead(QByteArrayView file, QByteArrayView idat, const ItemLocation& location,
                    qsizetype wanted) {
    const QByteArrayView source = location.method == 1 ? idat : file;
    QByteArray head;
    for (const auto& [offset, length] : location.extents) {
        const quint64 start = location.base + offset;
        if (start >= quint64(source.size()))
            break;
        const quint64 available = quint64(source.size()) - start;
        const quint64 take = std::min<quint64>(
            length == 0 ? available : std::min(length, available), quint64(wanted - head.size()));
        head += source.sliced(qsizetype(start), qsizetype(take)).toByteArray();
        if (head.size() >= wanted)
            break;
    }
    return head;
}

// The canvas that the grid or overlay data head announces; an empty size
// when it cannot be read.
QSize canvasSize(QByteArrayView type, QByteArrayView head) {
    FieldReader r{head};
    r.read(1); // version
    const int field = (r.read(1) & 1) ? 4 : 2;
    if (type == "grid")
        r.read(2); // rows and columns
    else
        r.read(8); // the fill colour
    const quint64 width = r.read(field);
    const quint64 height = r.read(field);
    if (r.failed || width > quint64(INT_MAX) || height > quint64(INT_MAX))
        return QSize();
    return QSize(int(width), int(height));
}

// Throws Error when an item of data that is a grid or an overlay announces
// a canvas beyond the decode limits, or one that cannot be read.
void checkDerivedCanvases(QByteArrayView data) {
    QByteArrayView meta;
    forEachBox(data, [&](QByteArrayView type, QByteArrayView payload) {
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
            const int version = int(r.read(1));
            r.read(3);
            r.read(version == 0 ? 2 : 4);
            if (r.failed)
                return;
            forEachBox(payload.sliced(r.at), [&](QByteArrayView entryType, QByteArrayView entry) {
                FieldReader e{entry};
                const int v = int(e.read(1));
                e.read(3);
                if (entryType != "infe" || v < 2)
                    return;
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
            damaged = r.failed;
        }
    });
    for (const auto& [id, type] : derived) {
        const auto location = locations.constFind(id);
        const QSize canvas = location == locations.cend() || damaged
                                 ? QSize()
                                 : canvasSize(type, itemHead(data, idat, *location, 16));
        if (!isWithinDecodeLimits(canvas))
            throw Error(QCoreApplication::translate("velkar::HeifDecoder", "picture too large"));
    }
}

// ------------------------------------------------------------ HEVC decoder

// HEVC through libavcodec, in place of the libde265 that libheif 1.15
// brings: the decoded pictures are the same to the bit (HEVC decoding is
// exact), but libavcodec takes about a third less time, and the decode of
// a phone's photo is what a user stepping through them waits for. libheif
// hands over the stream of one image or tile as NAL units, each after its
// length in four bytes; libavcodec reads them with start codes.
struct HevcStream {
    QByteArray annexB;
    bool strict = false;
};

heif_error hevcError(const char* what) {
    return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, what};
}

const char* hevcName() {
    return "libavcodec HEVC";
}

int hevcSupports(heif_compression_format format) {
    // Above libde265's 100, so that libheif chooses this one.
    return format == heif_compression_HEVC && avcodec_find_decoder(AV_CODEC_ID_HEVC) ? 200 : 0;
}

heif_error hevcNew(void** decoder) {
    *decoder = new (std::nothrow) HevcStream;
    return *decoder ? heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}
                    : heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                                 "out of memory"};
}

void hevcFree(void* decoder) {
    delete static_cast<HevcStream*>(decoder);
}

void hevcSetStrict(void* decoder, int strict) {
    static_cast<HevcStream*>(decoder)->strict = strict != 0;
}

heif_error hevcPush(void* decoder, const void* data, size_t size) {
    auto* stream = static_cast<HevcStream*>(decoder);
    const QByteArrayView bytes(static_cast<const char*>(data), qsizetype(size));
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4)
            return hevcError("HEVC stream cut short");
        const quint64 length = bigEndian(bytes, at, 4);
        at += 4;
        if (length > quint64(bytes.size() - at))
            return hevcError("HEVC stream cut short");
        stream->annexB += QByteArrayView("\0\0\0\1", 4);
        stream->annexB += bytes.sliced(at, qsizetype(length));
        at += qsizetype(length);
    }
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using Scaler = std::unique_ptr<SwsContext, SwsFree>;

// The colours the stream declares, as libheif's own HEVC decoder passes them
// on: libheif converts by them unless the file declares its own. libavcodec
// gives the codes of the stream as they are, a range it does not declare as
// limited, as libde265 does.
void declareColours(heif_image* image, const AVFrame& frame) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return;
    // Codes libheif does not know leave its default in place.
    heif_nclx_color_profile_set_color_primaries(nclx, quint16(frame.color_primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, quint16(frame.color_trc));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, quint16(frame.colorspace));
    nclx->full_range_flag = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
}

// libheif 1.15 lays a grid out in planar RGB: it turns every tile into RGB
// on its own, one pixel at a time in floating point, and that took a fifth
// of the decode of a phone's photo. A tile whose stream states its colours
// in full, as phones store them (full range, a BT.601 or BT.709 matrix), is
// turned into RGB here instead, by libswscale, which gives libheif's bytes
// (chroma from the nearest sample, as libheif takes it) in a fraction of
// the time; libheif then leaves it as it is. Any other stream keeps
// libheif's own conversion, which a colour box of the file can still
// change. Returns nullptr when the frame is not such a tile.
heif_image* rgbImage(const AVFrame& frame, const AVPixFmtDescriptor& desc) {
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
    if (frame.color_range != AVCOL_RANGE_JPEG || desc.nb_components != 3 || desc.comp[0].depth != 8)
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
    declareColours(image, frame);
    return image;
}

// The decoded frame as a libheif image: in RGB where rgbImage can make it,
// otherwise of the same planes and colours, which libheif then converts as
// it would libde265's.
heif_error hevcImage(const AVFrame& frame, heif_image** out) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!desc ||
        (desc->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA |
                        AV_PIX_FMT_FLAG_PAL)) ||
        !(desc->flags & AV_PIX_FMT_FLAG_PLANAR || desc->nb_components == 1))
        return hevcError("unsupported HEVC pixel format");
    const int bits = desc->comp[0].depth;
    if (bits != 8 && bits != 10 && bits != 12)
        return hevcError("unsupported HEVC bit depth");
    const bool gray = desc->nb_components == 1;
    heif_chroma chroma = heif_chroma_monochrome;
    if (!gray) {
        if (desc->nb_components != 3)
            return hevcError("unsupported HEVC pixel format");
        if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 1)
            chroma = heif_chroma_420;
        else if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0)
            chroma = heif_chroma_422;
        else if (desc->log2_chroma_w == 0 && desc->log2_chroma_h == 0)
            chroma = heif_chroma_444;
        else
            return hevcError("unsupported HEVC chroma");
        if (heif_image* rgb = rgbImage(frame, *desc)) {
            *out = rgb;
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
        }
    }
    heif_image* image = nullptr;
    heif_error e = heif_image_create(frame.width, frame.height,
                                     gray ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                     chroma, &image);
    if (e.code != heif_error_Ok)
        return e;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int bytes = bits > 8 ? 2 : 1;
    for (int c = 0; c < (gray ? 1 : 3); ++c) {
        const int width = c == 0 ? frame.width : AV_CEIL_RSHIFT(frame.width, desc->log2_chroma_w);
        const int height =
            c == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, desc->log2_chroma_h);
        e = heif_image_add_plane(image, channels[c], width, height, bits);
        int stride = 0;
        uint8_t* plane =
            e.code == heif_error_Ok ? heif_image_get_plane(image, channels[c], &stride) : nullptr;
        if (!plane) {
            heif_image_release(image);
            return e.code != heif_error_Ok ? e : hevcError("no plane");
        }
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + qsizetype(y) * stride,
                        frame.data[c] + qsizetype(y) * frame.linesize[c], size_t(width) * bytes);
    }
    declareColours(image, frame);
    *out = image;
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error hevcDecode(void* decoder, heif_image** out) {
    const auto* stream = static_cast<HevcStream*>(decoder);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    const std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!codec || !context || !packet || !frame)
        return hevcError("no HEVC decoder");
    // libheif decodes a grid's tiles side by side already.
    context->thread_count = 1;
    // The picture a stream announces is bounded like every other.
    context->max_pixels = MaxPicturePixels;
    if (stream->strict)
        context->err_recognition |= AV_EF_EXPLODE;
    if (stream->annexB.size() > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return hevcError("HEVC stream too long");
    if (avcodec_open2(context.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), int(stream->annexB.size())) < 0)
        return hevcError("HEVC decoder not opened");
    std::memcpy(packet->data, stream->annexB.constData(), size_t(stream->annexB.size()));
    if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
        avcodec_send_packet(context.get(), nullptr) < 0 ||
        avcodec_receive_frame(context.get(), frame.get()) < 0)
        return hevcError("HEVC picture not decoded");
    return hevcImage(*frame, out);
}

const heif_decoder_plugin LibavcodecHevc{3,
                                         hevcName,
                                         nullptr,
                                         nullptr,
                                         hevcSupports,
                                         hevcNew,
                                         hevcFree,
                                         hevcPush,
                                         hevcDecode,
                                         hevcSetStrict,
                                         "velkar-libavcodec-hevc"};

// libheif 1.15 keeps its decoders in a list without a lock and empties it
// when its last user leaves: the HEVC decoder is added once, under a use of
// libheif that lasts as long as the program, before any decode reads it.
void addHevcDecoder() {
    static const bool added = [] {
        heif_init(nullptr);
        // A damaged stream is reported through libheif's error; libavcodec's
        // own log would only repeat it on the terminal.
        av_log_set_level(AV_LOG_QUIET);
        return heif_register_decoder_plugin(&LibavcodecHevc).code == heif_error_Ok;
    }();
    Q_UNUSED(added);
}

// libheif counts its users: the decoders it registers live from the first
// heif_init to the last heif_deinit.
struct HeifLibrary {
    HeifLibrary() {
        heif_init(nullptr);
        addHevcDecoder();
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
    checkDerivedCanvases(QByteArrayView(data));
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

namespace {

// The size a picture of size is shown at for target: target when that is
// smaller, otherwise its own.
QSize shownSize(const QSize& size, const QSize& target) {
    const bool reduced = target.isValid() && !target.isEmpty() && target != size &&
                         target.width() <= size.width() && target.height() <= size.height();
    return reduced ? target : size;
}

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

// An 8-bit picture in planar RGB, the layout libheif gives a grid, in the
// screen's format at target: libswscale converts and reduces it in one
// pass, where libheif's interleaving and Qt's scaling took two over the
// whole 48 MB. A null image when the picture is not such a one.
QImage screenImage(const heif_image* decoded, const QSize& target) {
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

} // namespace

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
                *image = screenImage(decoded, target);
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
        const QSize shown = shownSize(wrapped.size(), target);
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

} // namespace velkar
