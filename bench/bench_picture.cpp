// Showing a picture: loadPicture plus the first paint of the picture area,
// against a plain libjpeg decoding of the same file to memory at the same
// scale and settings, measured in the same run. Times are the process's CPU
// time (the decode runs on a worker thread), which other work on a shared
// machine disturbs far less than the wall clock. The table at the end gives the ratio per row, from
// the fastest repetition of each side; the goal is at most 1.05.
//
// The pictures are made here: 24 megapixels (6000 x 4000), quality 90, one
// baseline and one progressive.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <limits>
#include <malloc.h>

using namespace velkar;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Repetitions = 5;

// What a program that only wants the pixels would do: read the file, decode
// it with libjpeg at the scale into one buffer.
void plainDecode(const std::string& path, int scale) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        std::abort();
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::unique_ptr<unsigned char[]> data(new unsigned char[size_t(size)]);
    if (std::fread(data.get(), 1, size_t(size), file) != size_t(size))
        std::abort();
    std::fclose(file);

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.get(), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1u << scale;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const unsigned first = cinfo.output_scanline;
        const unsigned count = std::min(16u, cinfo.output_height - first);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = pixels.get() + stride * (first + i);
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
    benchmark::ClobberMemory();
}

struct Fixture {
    QString baseline;
    QString progressive;
};

// The picture area of a window of an ordinary size, as the user sees it.
void loadAndPaint(benchmark::State& state, const QString& path, int scale) {
    MemoryStatusSink status;
    PictureArea area;
    test::sendStatusTo(area, status);
    area.resize(1024, 768);
    area.show();
    QCoreApplication::processEvents();
    PictureSettings settings;
    settings.scale = quint8(scale);
    // Every round decodes: nothing kept from the round before.
    area.setPrefetchEnabled(false);
    for (auto _ : state) {
        area.dropCache();
        area.loadPicture(path, settings);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        area.pictureView()->repaint();
        QCoreApplication::processEvents();
        if (area.picture().needsDecoding() || area.picture().image().isNull())
            state.SkipWithError("the picture was not decoded");
    }
}

// Collects every repetition, then prints the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> aggregates;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                aggregates.push_back(run);
                continue;
            }
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const double ms = run.GetAdjustedCPUTime(); // in the benchmark's unit
            auto it = m_best.find(name);
            if (it == m_best.end() || ms < it->second)
                m_best[name] = ms;
        }
        ConsoleReporter::ReportRuns(aggregates);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %-6s %18s %14s %8s\n", "picture", "scale", "loadPicture cpu ms",
                    "libjpeg cpu ms", "ratio");
        for (const char* kind : {"baseline", "progressive"}) {
            for (int scale = 0; scale <= 3; ++scale) {
                const std::string suffix =
                    std::string("/") + kind + "/1:" + std::to_string(1 << scale);
                const auto ours = m_best.find("PictureArea" + suffix);
                const auto plain = m_best.find("libjpeg" + suffix);
                if (ours == m_best.end() || plain == m_best.end())
                    continue;
                std::printf("%-12s 1/%-4d %18.2f %14.2f %8.3f\n", kind, 1 << scale, ours->second,
                            plain->second, ours->second / plain->second);
            }
        }
    }

private:
    std::map<std::string, double> m_best;
};

} // namespace

int main(int argc, char** argv) {
    // Both sides allocate a picture-sized buffer per decode. Kept in the
    // heap instead of mapped and unmapped each time, those buffers cost no
    // fresh page faults after the first round, which takes the largest
    // source of run-to-run scatter out of the comparison.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    Fixture fixture{dir.filePath(QStringLiteral("baseline.jpg")),
                    dir.filePath(QStringLiteral("progressive.jpg"))};
    for (const auto& [path, progressive] :
         {std::pair{fixture.baseline, false}, std::pair{fixture.progressive, true}}) {
        QFile file(path);
        const QByteArray jpeg = test::encodeJpeg(Width, Height, 90, progressive,
                                                 test::JpegKind::Colour, test::photoSample);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
        std::printf("%s: %lld bytes\n", qPrintable(path), static_cast<long long>(jpeg.size()));
    }

    for (const auto& [kind, path] :
         {std::pair{"baseline", fixture.baseline}, std::pair{"progressive", fixture.progressive}}) {
        for (int scale = 0; scale <= 3; ++scale) {
            const std::string suffix = std::string("/") + kind + "/1:" + std::to_string(1 << scale);
            const QString qpath = path;
            const std::string spath = path.toStdString();
            benchmark::RegisterBenchmark(
                ("PictureArea" + suffix).c_str(),
                [qpath, scale](benchmark::State& state) { loadAndPaint(state, qpath, scale); })
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(Repetitions);
            benchmark::RegisterBenchmark(("libjpeg" + suffix).c_str(),
                                         [spath, scale](benchmark::State& state) {
                                             for (auto _ : state)
                                                 plainDecode(spath, scale);
                                         })
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(Repetitions);
        }
    }

    // Repetitions of the two sides interleaved, so that a slow spell of the
    // machine does not fall on one side only.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
