// Decoding the part of a photo that a 100 % view shows, against decoding the
// whole photo at full size, in the same run: JpegDecoder::decodeRegion of
// a 1280 x 800 region (the visible area of a window) in the middle of a
// 24-megapixel photo, and JpegDecoder::decode of the whole. The region
// decode must stay well under the whole (the goal is at most 0.6 of it);
// compare the medians of the two rows of the same kind.
//
// This is the decode alone: the time from a key to the painted region adds
// the worker's hand-over and the paint.

#include "images/JpegDecoder.h"
#include "support/JpegFixtures.h"

#include <QRect>

#include <benchmark/benchmark.h>

#include <map>

using namespace velkar;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Repetitions = 5;
const QRect Visible(Width / 2 - 640, Height / 2 - 400, 1280, 800);

const QByteArray& photo(bool progressive) {
    static std::map<bool, QByteArray> made;
    auto it = made.find(progressive);
    if (it == made.end())
        it = made.emplace(progressive, test::encodeJpeg(Width, Height, 90, progressive,
                                                        test::JpegKind::Colour, test::photoSample))
                 .first;
    return it->second;
}

void BM_WholeDecode(benchmark::State& state) {
    const QByteArray& data = photo(state.range(0) != 0);
    for (auto _ : state) {
        QImage image;
        if (!JpegDecoder::decode(data, {}, nullptr, &image).ok)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RegionDecode(benchmark::State& state) {
    const QByteArray& data = photo(state.range(0) != 0);
    for (auto _ : state) {
        QImage image;
        if (!JpegDecoder::decodeRegion(data, {}, Visible, nullptr, &image).ok ||
            image.size() != Visible.size())
            state.SkipWithError("region decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_WholeDecode)->Arg(0)->Arg(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionDecode)->Arg(0)->Arg(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
