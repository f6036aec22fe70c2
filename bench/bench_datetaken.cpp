// Reading the date taken of 10,000 photos of mixed kinds, as ordering a
// job by date taken does, with the files in the page cache (a folder just
// gathered). The kinds are taken in turn: JPEG, HEIC, AVIF (when libheif
// can encode it), PNG with its eXIf chunk after the picture's data, WebP,
// TIFF with its directories after the pixels, DNG, CR3 and RAF, each a
// copy of one small fixture (their sizes are printed, 75 KB on average)
// carrying a camera's EXIF with an 8 KB maker note, as cameras write.
//
// Measured: readShootingInfo on every file; beside it, opening every file
// the same way and reading its first 64 KB, the least a reader that looks
// at the start of each file does; and exiftool -fast2 reading
// DateTimeOriginal of the same files in one process.
//
// Goals: date taken <= 1.5 x the first 64 KB; exiftool >= 10 x date taken.

#include "images/PictureFileReader.h"
#include "images/ShootingInfoReader.h"
#include "support/ExifFixtures.h"
#include "support/FastestReporter.h"
#include "support/JpegFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velkar;
using namespace velkar::test;

namespace {

constexpr int PhotoCount = 10000;

QTemporaryDir* folder = nullptr;
QStringList photos;

QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = photoSample(x, y, c);
    }
    return image;
}

// A camera's EXIF: its make, model, serial number and lens, the exposure,
// the date taken with sub-seconds and offset, and a maker note.
ExifBuilder cameraExif(bool big) {
    using B = ExifBuilder;
    ExifBuilder b(big);
    b.camera("Velkar Optics", "V-10").taken("2024:05:03 14:07:09", "25", "+09:00");
    b.ascii(B::First, 0x0131, "Firmware 1.02").ascii(B::First, 0x0132, "2024:05:03 14:07:09");
    b.ascii(B::Exif, 0xa431, "0123456789").ascii(B::Exif, 0xa434, "VK 24-70mm F2.8");
    b.rational(B::Exif, 0x829a, 1, 250).rational(B::Exif, 0x829d, 28, 10);
    b.shortValue(B::Exif, 0x8827, 400).rational(B::Exif, 0x920a, 350, 10);
    b.shortValue(B::Exif, 0xa405, 35).shortValue(B::Exif, 0x9209, 16);
    b.ascii(B::Exif, 0x9004, "2024:05:03 14:07:09").ascii(B::Exif, 0x9292, "25");
    b.longValue(B::Exif, 0xa002, 6000).longValue(B::Exif, 0xa003, 4000);
    b.raw(B::Exif, 0x927c, 7, 8192, QByteArray(8192, '\x3c'));
    return b;
}

// One fixture of every kind, with its extension.
QList<std::pair<QString, QByteArray>> fixtures() {
    const QByteArray tiff = cameraExif(false).tiff();
    const QImage picture = photo(640, 480);
    const QByteArray jpeg =
        jpegWithExif(encodeJpeg(640, 480, 85, false, JpegKind::Colour, photoSample), tiff);
    const QByteArray pixels(96 * 1024, '\x5a');
    QList<std::pair<QString, QByteArray>> kinds;
    kinds << std::pair{QStringLiteral("jpg"), jpeg};
    kinds << std::pair{QStringLiteral("heic"),
                       heifWithExif(photo(512, 384), heif_compression_HEVC, tiff)};
    if (canEncode(heif_compression_AV1))
        kinds << std::pair{QStringLiteral("avif"),
                           heifWithExif(photo(512, 384), heif_compression_AV1, tiff)};
    kinds << std::pair{QStringLiteral("png"), pngWithChunk(qtEncoded(photo(200, 150), "png"),
                                                           pngChunk("eXIf", tiff), true)};
    kinds << std::pair{QStringLiteral("webp"),
                       webpWithExif(qtEncoded(picture, "webp"), picture.size(), tiff)};
    ExifBuilder scanned = cameraExif(false);
    scanned.padding = pixels;
    kinds << std::pair{QStringLiteral("tif"), scanned.tiff()};
    ExifBuilder dng = cameraExif(true);
    dng.raw(ExifBuilder::First, 0xc612, ExifBuilder::Byte, 4, QByteArray("\1\4\0\0", 4));
    kinds << std::pair{QStringLiteral("dng"), dng.tiff() + pixels};
    const ExifBuilder canon = cameraExif(false);
    kinds << std::pair{QStringLiteral("cr3"),
                       cr3With(canon.firstOnly(), canon.exifOnly()) + pixels};
    kinds << std::pair{QStringLiteral("raf"), rafWith(jpeg) + pixels};
    for (const auto& [ext, bytes] : kinds) {
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "cannot make the %s fixture\n", qPrintable(ext));
            std::exit(1);
        }
        std::printf("%s: %lld KB\n", qPrintable(ext), qint64(bytes.size() / 1024));
    }
    return kinds;
}

void makePhotos() {
    folder = new QTemporaryDir;
    const auto kinds = fixtures();
    qint64 total = 0;
    for (int i = 0; i < PhotoCount; ++i) {
        const auto& [ext, bytes] = kinds[i % kinds.size()];
        const QString path =
            folder->filePath(QStringLiteral("IMG_%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(ext));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
        photos << path;
        total += bytes.size();
    }
    std::printf("%d photos of %lld kinds, %.0f MB\n", PhotoCount, qint64(kinds.size()),
                double(total) / 1e6);
}

void BM_First64K(benchmark::State& state) {
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state)
        for (const QString& path : photos) {
            const auto device = PictureFileReader::current().open(path);
            qint64 got = 0;
            while (got < qint64(buffer.size())) {
                const qint64 n = device->read(buffer.data() + got, qint64(buffer.size()) - got);
                if (n <= 0)
                    break;
                got += n;
            }
            benchmark::DoNotOptimize(got);
        }
}

void BM_DateTaken(benchmark::State& state) {
    for (auto _ : state) {
        int dated = 0;
        for (const QString& path : photos) {
            const ShootingInfo info = readShootingInfo(path);
            dated += info.source == TakenSource::DateTimeOriginal && info.hasSubSeconds &&
                     info.hasOffset && !info.make.isEmpty();
        }
        if (dated != PhotoCount)
            state.SkipWithError("a date taken was not read");
    }
}

void BM_Exiftool(benchmark::State& state) {
    const QByteArray command = "exiftool -fast2 -DateTimeOriginal -q -s3 -r " +
                               QFile::encodeName(folder->path()) + " > /dev/null";
    for (auto _ : state)
        if (std::system(command.constData()) != 0)
            state.SkipWithError("exiftool failed");
}

} // namespace

BENCHMARK(BM_First64K)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_DateTaken)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Exiftool)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    makePhotos();
    // Every file read once: the cache is warm for each measurement.
    for (const QString& path : photos) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll().isEmpty())
            std::abort();
    }
    velkar::bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.ratio("BM_DateTaken", "BM_First64K", "goal <= 1.5");
    reporter.ratio("BM_Exiftool", "BM_DateTaken", "goal >= 10");
    benchmark::Shutdown();
    delete folder;
    return 0;
}
