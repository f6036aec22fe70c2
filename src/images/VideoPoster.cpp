#include "images/VideoPoster.h"

#include "images/DecodeLimits.h"
#include "images/PictureFileReader.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QTransform>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace velkar {

namespace {

// libavformat reads the file in blocks of this size through the reader in
// force, never the whole file.
constexpr int IoBlockBytes = 64 * 1024;
// What the container's headers may take to be recognised and read: a clip
// whose video cannot be found within this is not one the program shows.
constexpr int64_t ProbeBytes = 4 << 20;
// The packets (of every stream) read before the first frame comes: a phone's
// or a camera's clip starts with a key frame, a broadcast stream within a
// few seconds; a file that gives none within these holds no poster.
constexpr int MaxPacketsBeforeFrame = 2000;
constexpr qint64 MaxBytesBeforeFrame = qint64(256) << 20;
// Packets without the key flag passed over before the first one that has
// it; past this the decoder is fed whatever comes, as a player would.
constexpr int PacketsAwaitingKey = 300;
// The whole read, so that a file on a share that stops answering, or one
// made to keep the demuxer busy, ends in an error rather than a wait.
constexpr qint64 TimeBoundMs = 20000;
// A pixel aspect ratio beyond this is not a camera's: the frame is shown
// with square pixels rather than stretched to a forged width.
constexpr double MaxPixelAspect = 4.0;

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The threads that decode a frame's slices and convert it: one a core, as
// the user waits for this one frame.
int sliceThreads() {
    return qBound(1, QThread::idealThreadCount(), 8);
}

// The containers the video kinds are written in, as libavformat names its
// demuxers. A file of any other (a JPEG renamed .mp4) is refused, even when
// libavformat could read it.
bool isVideoContainer(const char* name) {
    static const char* const known[] = {"mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "avi",
                                        "mpegts"};
    for (const char* k : known)
        if (qstrcmp(name, k) == 0)
            return true;
    return false;
}

struct Reading {
    std::unique_ptr<QIODevice> device;
    const std::atomic_bool* cancel = nullptr;
    QDeadlineTimer deadline{TimeBoundMs};
    bool stopped() const { return (cancel && cancel->load()) || deadline.hasExpired(); }
};

int readBlock(void* opaque, uint8_t* buffer, int size) {
    auto* reading = static_cast<Reading*>(opaque);
    if (reading->stopped())
        return AVERROR_EXIT;
    const qint64 read = reading->device->read(reinterpret_cast<char*>(buffer), size);
    if (read < 0)
        return AVERROR(EIO);
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
    QIODevice& device = *static_cast<Reading*>(opaque)->device;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return device.size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += device.pos();
        break;
    case SEEK_END:
        offset += device.size();
        break;
    default:
        return -1;
    }
    return offset >= 0 && device.seek(offset) ? offset : -1;
}

int interrupted(void* opaque) {
    return static_cast<const Reading*>(opaque)->stopped() ? 1 : 0;
}

struct IoFree {
    void operator()(AVIOContext* io) const {
        // libavformat may have replaced the buffer given to it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatClose {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

[[noreturn]] void fail(const QString& path, const Reading& reading, int error) {
    if (reading.cancel && reading.cancel->load())
        throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 読み込みを中止しました")
                        .arg(fileName(path)));
    if (reading.deadline.hasExpired())
        throw Error(QCoreApplication::translate("velkar::VideoPoster",
                                                "%1: 動画の読み込みに時間がかかりすぎました")
                        .arg(fileName(path)));
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 動画が読めません (%2)")
                    .arg(fileName(path), QString::fromUtf8(text)));
}

QString codecName(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
        return QStringLiteral("H.264");
    case AV_CODEC_ID_HEVC:
        return QStringLiteral("HEVC");
    case AV_CODEC_ID_MPEG4:
        return QStringLiteral("MPEG-4");
    case AV_CODEC_ID_MPEG2VIDEO:
        return QStringLiteral("MPEG-2");
    case AV_CODEC_ID_MJPEG:
        return QStringLiteral("Motion JPEG");
    default: {
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
        return descriptor ? QString::fromLatin1(descriptor->name).toUpper() : QString();
    }
    }
}

// The clockwise turn the stream's display matrix asks for, to a quarter.
int rotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // libavutil gives the turn counterclockwise.
    const double counterclockwise =
        av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterclockwise))
        return 0;
    const int quarters = int(std::lround(-counterclockwise / 90.0));
    return ((quarters % 4) + 4) % 4 * 90;
}

qint64 durationMsOf(const AVFormatContext* format, const AVStream* stream) {
    qint64 ms = -1;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        ms = format->duration / (AV_TIME_BASE / 1000);
    else if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        ms = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    // A forged length of centuries says nothing about the clip.
    constexpr qint64 MaxMs = qint64(1000) * 3600 * 24 * 7;
    return ms > MaxMs ? -1 : ms;
}

// A transport stream (a camcorder's .MTS) has no header that gives its
// length: it is the time of its last video packet less that of its first,
// read from the last megabyte of the file, as players estimate it. -1 when
// the file cannot tell.
qint64 transportStreamDurationMs(AVFormatContext* format, const AVStream* stream, int64_t firstPts,
                                 const Reading& reading) {
    constexpr int64_t TailBytes = 1 << 20;
    constexpr int MaxTailPackets = 4000;
    const int64_t size = avio_size(format->pb);
    if (firstPts == AV_NOPTS_VALUE || size <= 0 ||
        av_seek_frame(format, -1, qMax<int64_t>(0, size - TailBytes), AVSEEK_FLAG_BYTE) < 0)
        return -1;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return -1;
    int64_t lastEnd = AV_NOPTS_VALUE;
    for (int i = 0; i < MaxTailPackets && !reading.stopped(); ++i) {
        if (av_read_frame(format, packet.get()) < 0)
            break;
        if (packet->stream_index == stream->index && packet->pts != AV_NOPTS_VALUE) {
            // The 33-bit clock of MPEG may have wrapped since the first.
            int64_t pts = packet->pts;
            if (pts < firstPts)
                pts += int64_t(1) << 33;
            const int64_t end = pts + qMax<int64_t>(0, packet->duration);
            if (lastEnd == AV_NOPTS_VALUE || end > lastEnd)
                lastEnd = end;
        }
        av_packet_unref(packet.get());
    }
    if (lastEnd == AV_NOPTS_VALUE || lastEnd <= firstPts)
        return -1;
    return av_rescale_q(lastEnd - firstPts, stream->time_base, AVRational{1, 1000});
}

// The first frame of stream: its attached picture, or the first key frame
// read from the file.
// The pts of the first packet of stream read goes to firstPts.
std::unique_ptr<AVFrame, FrameFree> decodeFirstFrame(const QString& path, AVFormatContext* format,
                                                     const AVStream* stream, bool attached,
                                                     const Reading& reading, int64_t* firstPts) {
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        throw Error(QCoreApplication::translate("velkar::VideoPoster",
                                                "%1: この動画の形式には対応していません")
                        .arg(fileName(path)));
    const QSize announced(parameters->width, parameters->height);
    if (!announced.isEmpty() && !isWithinDecodeLimits(announced))
        throw Error(
            QCoreApplication::translate("velkar::VideoPoster", "%1: 動画のフレームが大きすぎます")
                .arg(fileName(path)));
    std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0)
        throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 動画が読めません (%2)")
                        .arg(fileName(path), QStringLiteral("codec")));
    // The size the stream itself announces is checked by libavcodec against
    // the same bound before it allocates a frame.
    context->max_pixels = MaxPicturePixels;
    // One frame is wanted: slices (and HEVC's wavefronts) are decoded side
    // by side, but frame threads would only decode the frames after it.
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = sliceThreads();
    if (const int error = avcodec_open2(context.get(), codec, nullptr); error < 0)
        fail(path, reading, error);

    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!frame || !packet)
        throw std::bad_alloc();
    auto received = [&] { return avcodec_receive_frame(context.get(), frame.get()) == 0; };
    if (attached) {
        avcodec_send_packet(context.get(), &stream->attached_pic);
        avcodec_send_packet(context.get(), nullptr);
        if (received())
            return frame;
        throw Error(
            QCoreApplication::translate("velkar::VideoPoster", "%1: 動画のフレームが読めません")
                .arg(fileName(path)));
    }
    int packets = 0;
    qint64 bytes = 0;
    int withoutKey = 0;
    bool feeding = false;
    // H.264 and HEVC decoders hold a key frame back until the frames shown
    // before it in a stream with B-frames have come, two or three frames
    // more, each as costly as the key frame in a phone's 4K clip. The poster
    // is the key frame alone: the decoder is drained right after it.
    const bool drainAfterKey =
        parameters->codec_id == AV_CODEC_ID_H264 || parameters->codec_id == AV_CODEC_ID_HEVC;
    bool drained = false;
    for (;;) {
        const int error = av_read_frame(format, packet.get());
        if (error == AVERROR_EXIT || reading.stopped())
            fail(path, reading, error);
        if (error < 0)
            break; // the end, or a file cut short: what the decoder holds is drained below
        ++packets;
        bytes += packet->size;
        if (packets > MaxPacketsBeforeFrame || bytes > MaxBytesBeforeFrame)
            throw Error(
                QCoreApplication::translate("velkar::VideoPoster", "%1: 動画のフレームが読めません")
                    .arg(fileName(path)));
        if (packet->stream_index != stream->index) {
            av_packet_unref(packet.get());
            continue;
        }
        if (*firstPts == AV_NOPTS_VALUE)
            *firstPts = packet->pts;
        if (!feeding && !(packet->flags & AV_PKT_FLAG_KEY) && ++withoutKey < PacketsAwaitingKey) {
            av_packet_unref(packet.get());
            continue;
        }
        feeding = true;
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        // A damaged packet is passed over; the next may decode.
        avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        if (received())
            return frame;
        if (drainAfterKey && key && !drained) {
            drained = true;
            avcodec_send_packet(context.get(), nullptr);
            if (received())
                return frame;
            // Not a whole picture by itself: the decoder starts again at the
            // next key frame and is fed as a player would feed it.
            avcodec_flush_buffers(context.get());
            feeding = false;
            withoutKey = 0;
        }
    }
    avcodec_send_packet(context.get(), nullptr);
    if (received())
        return frame;
    throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 動画のフレームが読めません")
                    .arg(fileName(path)));
}

QSize displaySizeOf(const AVFrame* frame, const AVStream* stream) {
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = stream->sample_aspect_ratio;
    QSize size(frame->width, frame->height);
    if (aspect.num > 0 && aspect.den > 0) {
        const double ratio = av_q2d(aspect);
        if (ratio >= 1 / MaxPixelAspect && ratio <= MaxPixelAspect && ratio != 1.0) {
            // Widened where the pixels are wide, made taller where they are
            // tall: the frame's pixels are never thrown away.
            if (ratio > 1)
                size.setWidth(int(std::lround(size.width() * ratio)));
            else
                size.setHeight(int(std::lround(size.height() / ratio)));
        }
    }
    return size;
}

// libswscale wants the JPEG formats of a cover or a Motion JPEG clip named
// as the plain ones in the full range.
AVPixelFormat withoutJpegRange(AVPixelFormat format, bool* fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        *fullRange = true;
        return AV_PIX_FMT_YUV440P;
    default:
        return format;
    }
}

int colourSpaceOf(const AVFrame* frame) {
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    default:
        // Unmarked: HD and larger frames are BT.709 as a rule, smaller ones
        // BT.601, which is how players guess too.
        return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    }
}

} // namespace

struct VideoPoster::Frame {
    std::unique_ptr<AVFrame, FrameFree> frame;
};

VideoPoster VideoPoster::read(const QString& path, const std::atomic_bool* cancel) {
    Reading reading;
    reading.cancel = cancel;
    reading.device = PictureFileReader::current().open(path);

    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBlockBytes));
    if (!buffer)
        throw std::bad_alloc();
    std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, IoBlockBytes, 0, &reading, readBlock, nullptr, seekTo));
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened)
        throw std::bad_alloc();
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    opened->interrupt_callback = AVIOInterruptCB{interrupted, &reading};
    opened->probesize = ProbeBytes;
    opened->format_probesize = int(ProbeBytes);
    opened->max_streams = 64;
    // The name only helps libavformat recognise the container; the bytes
    // come through io. On failure it frees the context itself.
    if (const int error = avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr);
        error < 0)
        fail(path, reading, error);
    const std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (!isVideoContainer(format->iformat->name))
        throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 動画ではありません")
                        .arg(fileName(path)));

    // The cover a clip names as its poster, and the video itself.
    const AVStream* poster = nullptr;
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            stream->codecpar->codec_id == AV_CODEC_ID_NONE)
            continue;
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            if (!poster && stream->attached_pic.size > 0)
                poster = stream;
        } else if (!video) {
            video = stream;
        }
    }
    if (!poster && !video)
        throw Error(QCoreApplication::translate("velkar::VideoPoster", "%1: 動画ではありません")
                        .arg(fileName(path)));

    VideoPoster result;
    const AVStream* shown = poster ? poster : video;
    int64_t firstPts = AV_NOPTS_VALUE;
    auto frame = decodeFirstFrame(path, format.get(), shown, poster != nullptr, reading, &firstPts);
    if (!isWithinDecodeLimits(QSize(frame->width, frame->height)))
        throw Error(
            QCoreApplication::translate("velkar::VideoPoster", "%1: 動画のフレームが大きすぎます")
                .arg(fileName(path)));
    // A cover is a picture of its own, upright as it is; the video's frames
    // are turned as the stream says.
    result.m_facts.rotation = poster ? 0 : rotationOf(video);
    const QSize display = displaySizeOf(frame.get(), shown);
    result.m_facts.size = result.m_facts.rotation % 180 ? display.transposed() : display;
    result.m_facts.durationMs = durationMsOf(format.get(), video);
    if (result.m_facts.durationMs < 0 && video && !poster &&
        qstrcmp(format->iformat->name, "mpegts") == 0)
        result.m_facts.durationMs =
            transportStreamDurationMs(format.get(), video, firstPts, reading);
    result.m_facts.codec = codecName((video ? video : poster)->codecpar->codec_id);
    auto kept = std::make_shared<Frame>();
    kept->frame = std::move(frame);
    result.m_frame = std::move(kept);
    return result;
}

QImage VideoPoster::image(const QSize& size) const {
    if (!m_frame)
        return QImage();
    const AVFrame* frame = m_frame->frame.get();
    const QSize upright = size.isValid() && !size.isEmpty() ? size : m_facts.size;
    const QSize stored = m_facts.rotation % 180 ? upright.transposed() : upright;
    QImage image(stored, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format =
        withoutJpegRange(static_cast<AVPixelFormat>(frame->format), &fullRange);
    // The conversion runs on slices side by side: the decode before it
    // mostly keeps one core busy, and a 4K frame's conversion is a good
    // part of the wait for its poster.
    const std::unique_ptr<SwsContext, ScalerFree> scaler(sws_alloc_context());
    if (!scaler)
        return QImage();
    av_opt_set_int(scaler.get(), "srcw", frame->width, 0);
    av_opt_set_int(scaler.get(), "srch", frame->height, 0);
    av_opt_set_pixel_fmt(scaler.get(), "src_format", format, 0);
    av_opt_set_int(scaler.get(), "dstw", stored.width(), 0);
    av_opt_set_int(scaler.get(), "dsth", stored.height(), 0);
    av_opt_set_pixel_fmt(scaler.get(), "dst_format", AV_PIX_FMT_RGB32, 0);
    av_opt_set_int(scaler.get(), "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scaler.get(), "threads", sliceThreads(), 0);
    if (sws_init_context(scaler.get(), nullptr, nullptr) < 0)
        return QImage();
    int inverse = 0;
    int sourceRange = 0;
    int destinationRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int* table = nullptr;
    int* inverseTable = nullptr;
    // The frame's own colour space and range, where libswscale would assume
    // BT.601 in the limited range.
    if (sws_getColorspaceDetails(scaler.get(), &inverseTable, &sourceRange, &table,
                                 &destinationRange, &brightness, &contrast, &saturation) >= 0) {
        inverse = colourSpaceOf(frame);
        sourceRange = fullRange ? 1 : 0;
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(inverse), sourceRange, table,
                                 destinationRange, brightness, contrast, saturation);
    }
    // The image's own pixels are the destination: libswscale holds frames by
    // reference, so they are lent to it as a buffer it never frees.
    std::unique_ptr<AVFrame, FrameFree> target(av_frame_alloc());
    if (!target)
        return QImage();
    target->buf[0] = av_buffer_create(
        image.bits(), size_t(image.sizeInBytes()), [](void*, uint8_t*) {}, nullptr, 0);
    if (!target->buf[0])
        return QImage();
    target->data[0] = image.bits();
    target->linesize[0] = int(image.bytesPerLine());
    target->width = stored.width();
    target->height = stored.height();
    target->format = AV_PIX_FMT_RGB32;
    if (sws_scale_frame(scaler.get(), target.get(), frame) < 0)
        return QImage();
    if (m_facts.rotation != 0)
        image = image.transformed(QTransform().rotate(m_facts.rotation));
    return image;
}

QString videoDurationText(qint64 durationMs) {
    if (durationMs < 0)
        return QString();
    const qint64 seconds = (durationMs + 500) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2")
            .arg(hours ? (seconds / 60) % 60 : seconds / 60, hours ? 2 : 1, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

} // namespace velkar
