/*
 * Adds to libheif a decoder plug-in that decodes HEVC images and tiles through libavcodec. For
 * each image libheif makes a HevcStream through hevcNew, pushes the image's length-prefixed NAL
 * units, which hevcPush rewrites with start codes, and then calls hevcDecode. hevcDecode gives the
 * whole stream to a fresh codec context as one packet, drains it and takes one frame. hevcImage
 * turns that frame into a heif_image: in RGB when the colour conversion gives one, otherwise
 * copied plane by plane, with the stream's colour codes attached either way. registerOnce adds the
 * plug-in on its first call only.
 */
#include "images/HeifHevcDecoder.h"

#include "images/DecodeLimits.h"
#include "images/HeifColourConversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace velkar {

namespace {

// libheif hands over the stream of one image or tile as NAL units, each
// after its length in four bytes; libavcodec reads them with start codes.
struct HevcStream {
    // Every pushed NAL unit, each after the four-byte start code 00 00 00 01, gathered across
    // pushes until hevcDecode reads it.
    QByteArray annexB;
    // Set by libheif through hevcSetStrict; it turns on AV_EF_EXPLODE in hevcDecode.
    bool strict = false;
};

// Every caller passes a string literal, so the message outlives the returned error.
heif_error hevcError(const char* what) {
    return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, what};
}

const char* hevcName() {
    return "libavcodec HEVC";
}

// A libavcodec built without an HEVC decoder yields 0, so libheif never picks this plug-in.
int hevcSupports(heif_compression_format format) {
    // Above libde265's 100, so that libheif chooses this one.
    return format == heif_compression_HEVC && avcodec_find_decoder(AV_CODEC_ID_HEVC) ? 200 : 0;
}

// nothrow new turns a failed allocation into libheif's memory error instead of an exception thrown
// through libheif's C interface.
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

// Example: the bytes 00 00 00 05 followed by five bytes of data append 00 00 00 01 and those same
// five bytes. Fewer than four bytes left, or a length running past the end, fails the push.
heif_error hevcPush(void* decoder, const void* data, size_t size) {
    auto* stream = static_cast<HevcStream*>(decoder);
    const QByteArrayView bytes(static_cast<const char*>(data), qsizetype(size));
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4)
            return hevcError("HEVC stream cut short");
        // The length is read as a big-endian 32-bit value and widened, so the comparison with the
        // bytes left cannot overflow.
        const quint64 length = qFromBigEndian<quint32>(bytes.data() + at);
        at += 4;
        if (length > quint64(bytes.size() - at))
            return hevcError("HEVC stream cut short");
        stream->annexB += QByteArrayView("\0\0\0\1", 4);
        stream->annexB += bytes.sliced(at, qsizetype(length));
        at += qsizetype(length);
    }
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// The libav free functions take the pointer's address, so each deleter frees a local copy of the
// pointer.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The colours the stream declares, as libheif's own HEVC decoder passes them
// on: libheif converts by them unless the file declares its own. libavcodec
// gives the codes of the stream as they are, a range it does not declare as
// limited, as libde265 does.
void declareColours(heif_image* image, const AVFrame& frame) {
    // When this allocation fails, the image gets no colour profile at all.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return;
    // Codes libheif does not know leave its default in place.
    heif_nclx_color_profile_set_color_primaries(nclx, quint16(frame.color_primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, quint16(frame.color_trc));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, quint16(frame.colorspace));
    // Only AVCOL_RANGE_JPEG counts as full range; unspecified and limited ranges are both declared
    // limited.
    nclx->full_range_flag = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
}

// The decoded frame as a libheif image: in RGB where rgbImage can make it,
// otherwise of the same planes and colours, which libheif then converts as
// it would libde265's.
heif_error hevcImage(const AVFrame& frame, heif_image** out) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // Big-endian, RGB, alpha and palette formats are refused, and so is any format that is neither
    // planar nor one component. For example, yuv420p10le passes and rgb24 does not.
    if (!desc ||
        (desc->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA |
                        AV_PIX_FMT_FLAG_PAL)) ||
        !(desc->flags & AV_PIX_FMT_FLAG_PLANAR || desc->nb_components == 1))
        return hevcError("unsupported HEVC pixel format");
    // This is the luma depth; 10- and 12-bit samples take two bytes each in the copy below.
    const int bits = desc->comp[0].depth;
    if (bits != 8 && bits != 10 && bits != 12)
        return hevcError("unsupported HEVC bit depth");
    const bool gray = desc->nb_components == 1;
    heif_chroma chroma = heif_chroma_monochrome;
    if (!gray) {
        if (desc->nb_components != 3)
            return hevcError("unsupported HEVC pixel format");
        // These are the chroma shifts: 1,1 halves both sides (4:2:0), 1,0 halves only the width
        // (4:2:2), and 0,0 keeps full size (4:4:4).
        if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 1)
            chroma = heif_chroma_420;
        else if (desc->log2_chroma_w == 1 && desc->log2_chroma_h == 0)
            chroma = heif_chroma_422;
        else if (desc->log2_chroma_w == 0 && desc->log2_chroma_h == 0)
            chroma = heif_chroma_444;
        else
            return hevcError("unsupported HEVC chroma");
        // This path is tried only for three-component frames; gray frames, and frames for which
        // planarRgb returns null, fall through to the plane copy.
        if (heif_image* rgb = HeifColourConversion::planarRgb(frame)) {
            declareColours(rgb, frame);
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
        // AV_CEIL_RSHIFT rounds up, so a 4:2:0 frame 101 pixels wide has chroma planes 51 wide.
        const int width = c == 0 ? frame.width : AV_CEIL_RSHIFT(frame.width, desc->log2_chroma_w);
        const int height =
            c == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, desc->log2_chroma_h);
        e = heif_image_add_plane(image, channels[c], width, height, bits);
        int stride = 0;
        uint8_t* plane =
            e.code == heif_error_Ok ? heif_image_get_plane(image, channels[c], &stride) : nullptr;
        if (!plane) {
            // The partly built image is released, so a failed plane leaks nothing.
            heif_image_release(image);
            return e.code != heif_error_Ok ? e : hevcError("no plane");
        }
        // Rows are copied one by one because libheif's stride and the frame's linesize can differ;
        // only width times bytes of samples is copied, never the padding.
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
    // Each decode gets its own context, packet and frame, freed on every return; nothing carries
    // over between images or tiles.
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
    // av_new_packet takes an int and adds its padding, so the stream plus that padding must stay
    // within INT_MAX.
    if (stream->annexB.size() > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return hevcError("HEVC stream too long");
    if (avcodec_open2(context.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), int(stream->annexB.size())) < 0)
        return hevcError("HEVC decoder not opened");
    std::memcpy(packet->data, stream->annexB.constData(), size_t(stream->annexB.size()));
    // The whole stream goes in as one packet, and a null packet then drains the decoder so that
    // the picture comes out; only the first frame received is used.
    if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
        avcodec_send_packet(context.get(), nullptr) < 0 ||
        avcodec_receive_frame(context.get(), frame.get()) < 0)
        return hevcError("HEVC picture not decoded");
    return hevcImage(*frame, out);
}

// The fields follow version 3 of libheif's heif_decoder_plugin: name, init and deinit hooks (none
// here), format support, new, free, push, decode, strict mode and id name.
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

} // namespace

void HeifHevcDecoder::registerOnce() {
    // The static's initialiser runs once, even when threads reach it together; every later call
    // just reads added.
    static const bool added = [] {
        heif_init(nullptr);
        // A damaged stream is reported through libheif's error; libavcodec's
        // own log would only repeat it on the terminal.
        av_log_set_level(AV_LOG_QUIET);
        // The outcome is kept only in added and is not acted on.
        return heif_register_decoder_plugin(&LibavcodecHevc).code == heif_error_Ok;
    }();
    Q_UNUSED(added);
}

} // namespace velkar
