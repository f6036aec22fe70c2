// What a user waits for when the next file is a phone's 4K clip: the time
// from the key to the end of the paint of its poster frame, fitted in a
// 1280 x 800 area. Clips of 3840 x 2160, a second at 30 frames a second
// with a key frame a second, made as a phone's camera writes them: a real
// photograph (one of the MATE nature wallpapers that scripts/install-deps.sh
// installs) enlarged to fill the frame, with a sensor's grain, encoded at a
// phone's rates (H.264 High at 45 Mbit/s, HEVC Main at 25 Mbit/s, 8-bit
// 4:2:0); four files of each, a key every 300 ms.
//
// 1. With prefetch. Goal: median <= 16 ms.
// 2. Without prefetch, against the decode of the same first frame by
//    libavcodec alone (the packets read and decoded into the decoder's own
//    frame; no conversion, no scaling, no paint) with the same threads, on a
//    thread of the decode workers' priority. The two are measured in turns,
//    the decode alone in the pause after each key, so that a machine whose
//    speed drifts during the run weighs on both alike.
//    Goal: median <= 1.2 x that decode.

#include "app/PictureArea.h"
#include "support/BenchStepping.h"
#include "support/VideoFixtures.h"
#include "util/WorkerPriority.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace velkar;
using namespace velkar::bench;

namespace {

const QSize AreaSize(1280, 800);
constexpr int FilesPerCodec = 4;
constexpr int Rounds = 3;
const char* const Photograph = "/usr/share/backgrounds/mate/nature/Garden.jpg";

struct Codec {
    const char* name;
    QStringList arguments;
};

QStringList makeClips(const QTemporaryDir& dir, const Codec& codec) {
    const QString first = dir.filePath(QStringLiteral("%1-0.mp4").arg(QLatin1String(codec.name)));
    QStringList arguments{QStringLiteral("-hide_banner"),
                          QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-loop"),
                          QStringLiteral("1"),
                          QStringLiteral("-framerate"),
                          QStringLiteral("30"),
                          QStringLiteral("-t"),
                          QStringLiteral("1"),
                          QStringLiteral("-i"),
                          QString::fromLatin1(Photograph),
                          QStringLiteral("-vf"),
                          QStringLiteral("scale=3840:2400:flags=bicubic,crop=3840:2160,"
                                         "noise=alls=6:allf=t,format=yuv420p")};
    arguments << codec.arguments << first;
    const test::ToolRun run = test::runTool(QStringLiteral("ffmpeg"), arguments, 600000);
    if (!run.finished || run.exitCode != 0) {
        std::fprintf(stderr, "%s\n", run.output.constData());
        std::abort();
    }
    QStringList files{first};
    // Copies under other names: each is a file of its own to the cache.
    for (int i = 1; i < FilesPerCodec; ++i) {
        const QString copy =
            dir.filePath(QStringLiteral("%1-%2.mp4").arg(QLatin1String(codec.name)).arg(i));
        if (!QFile::copy(files.first(), copy))
            std::abort();
        files << copy;
    }
    return files;
}

// libavcodec's decode of the clip's first frame alone: the container and
// the decoder opened before the clock starts, the first packet (a key
// frame) read and decoded, and the decoder drained so that it gives that
// frame without the B-frames it would otherwise wait for.
double plainFirstFrameMs(const QString& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = qBound(1, QThread::idealThreadCount(), 8);
    avcodec_open2(context, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    QElapsedTimer timer;
    timer.start();
    bool got = false;
    while (av_read_frame(format, packet) >= 0) {
        const bool ours = packet->stream_index == index;
        if (ours) {
            avcodec_send_packet(context, packet);
            got = avcodec_receive_frame(context, frame) == 0;
        }
        av_packet_unref(packet);
        if (ours)
            break;
    }
    if (!got) {
        avcodec_send_packet(context, nullptr);
        got = avcodec_receive_frame(context, frame) == 0;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!got)
        std::abort();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return ms;
}

// The same decode on a thread of the priority the program's decode workers
// take (a little below the window's): on a machine busy with other work the
// comparison would otherwise favour the decode alone.
double plainFirstFrameOnWorkerMs(const QString& path) {
    double ms = 0;
    std::thread worker([&] {
        yieldToWindowThread();
        ms = plainFirstFrameMs(path);
    });
    worker.join();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!test::hasFfmpeg()) {
        std::fprintf(stderr, "the ffmpeg program makes the clips\n");
        return 1;
    }
    if (!QFile::exists(QString::fromLatin1(Photograph))) {
        std::fprintf(stderr, "%s is missing: run 'make deps'\n", Photograph);
        return 1;
    }
    QTemporaryDir dir;
    const Codec codecs[] = {
        {"H.264",
         {"-c:v", "libx264", "-profile:v", "high", "-preset", "veryfast", "-b:v", "45M", "-maxrate",
          "50M", "-bufsize", "50M", "-g", "30"}},
        {"HEVC",
         {"-c:v", "libx265", "-tag:v", "hvc1", "-preset", "veryfast", "-b:v", "25M", "-x265-params",
          "keyint=30:vbv-maxrate=30000:vbv-bufsize=30000:log-level=error"}},
    };
    std::printf("picture area %dx%d, fit mode, clips of 3840 x 2160 from a photograph, %d files "
                "of each codec, "
                "a key every %d ms, %d rounds\n\n",
                AreaSize.width(), AreaSize.height(), FilesPerCodec, KeyIntervalMs, Rounds);
    std::printf("%-8s %-44s %9s %9s %9s %s\n", "codec", "measure", "median", "p90", "goal", "");
    for (const Codec& codec : codecs) {
        const QStringList files = makeClips(dir, codec);
        PictureSettings settings;
        settings.scale = FitToWindowScale;
        PictureArea area;
        MemoryStatusSink status;
        test::sendStatusTo(area, status);
        showArea(area, AreaSize);
        QWidget keys;
        Stepper stepper(area, files, settings);
        keys.installEventFilter(&stepper);
        area.loadPicture(files.first(), settings);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        // A warm-up round: every file in the page cache.
        area.setPrefetchEnabled(false);
        step(area, keys, stepper, int(files.size()));

        Times plain;
        Times without;
        for (int round = 0; round < Rounds; ++round) {
            area.dropCache();
            const Times t = step(area, keys, stepper, int(files.size()), [&](int shown) {
                plain.ms.push_back(plainFirstFrameOnWorkerMs(files.at(shown)));
            });
            without.ms.insert(without.ms.end(), t.ms.begin(), t.ms.end());
        }

        area.setPrefetchEnabled(true);
        Times with;
        for (int round = 0; round < Rounds; ++round) {
            area.dropCache();
            stepper.setFiles(files);
            const Times t = step(area, keys, stepper, int(files.size()));
            // The first key of a round finds nothing prefetched yet.
            with.ms.insert(with.ms.end(), t.ms.begin() + 1, t.ms.end());
        }

        const double limit = 1.2 * plain.median();
        std::printf("%-8s %-44s %9.1f %9.1f %9s %s\n", codec.name,
                    "key to painted poster, prefetch on", with.median(), with.p90(), "16",
                    with.median() <= 16 ? "met" : "MISSED");
        std::printf("%-8s %-44s %9.1f %9.1f %9.1f %s\n", codec.name,
                    "key to painted poster, prefetch off", without.median(), without.p90(), limit,
                    without.median() <= limit ? "met" : "MISSED");
        std::printf("%-8s %-44s %9.1f %9.1f\n", codec.name, "libavcodec first frame alone",
                    plain.median(), plain.p90());
    }
    return 0;
}
