// What showing a large picture of each kind beside JPEG costs in memory:
// files of 58.6 megapixels (9600 x 6100, within the decode limits), small
// on disk but for the GIF (written without compression, 59 MB, which the
// picture holds whole while it shows it), shown at 100 % and fitted to a 1920 x 1200 window, as the
// picture area loads and decodes them. Each case runs in a process of its
// own, started from this one, so that the peak resident size it reports
// (the kernel's high-water mark for the whole process) is its own. The
// goal: under 300 MB for every case. Not a timing benchmark; the seconds
// are printed only for a sense of the cost. MB are millions of bytes. With
// --write <folder> it writes the files instead, to try them on the program.

#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/MemoryCases.h"
#include "support/PictureFixtures.h"
#include "support/PngFixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace velkar;
using namespace velkar::test;

using namespace velkar::bench;

namespace {

const char ChildSwitch[] = "--case";
constexpr int Width = 9600;
constexpr int Height = 6100;
const QSize Window(1920, 1200);

// A picture that compresses well but is not flat: a gradient in red and
// green, blocks in blue.
QRgba64 sample(int x, int y, bool alpha) {
    return QRgba64::fromRgba64(quint16((x & 255) * 257), quint16((y & 255) * 257),
                               quint16(((x / 64 + y / 64) % 2) * 65535),
                               alpha ? quint16(((x / 32) % 2) ? 65535 : 30000) : 65535);
}

QByteArray png(const PngLayout& layout, bool alpha) {
    return pngEncoded(Width, Height, layout, [alpha](int x, int y) { return sample(x, y, alpha); });
}

// For the kinds Qt writes: blocks of colour, as a scanned page, which
// Qt's LZW for TIFF keeps small.
QImage qtPicture(bool alpha) {
    QImage image(Width, Height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            row[x] = qRgba((x / 256) * 6, (y / 256) * 10, ((x / 64 + y / 64) % 2) * 255,
                           alpha && (x / 32) % 2 ? 120 : 255);
    }
    return image;
}

QByteArray qtFile(bool alpha, const char* format, int compression = -1, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (compression >= 0)
        writer.setCompression(compression);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(qtPicture(alpha)) ? bytes : QByteArray();
}

struct Case {
    const char* name;
    const char* file; // shared by the cases that show it
    bool fitted;
    std::function<QByteArray()> make;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"PNG RGB 8-bit at 100 %", "rgb.png", false, [] { return png({}, false); }},
        {"PNG RGB 8-bit fitted", "rgb.png", true, nullptr},
        {"PNG RGBA 8-bit at 100 %", "rgba.png", false,
         [] {
             return png({PNG_COLOR_TYPE_RGB_ALPHA, 8}, true);
         }},
        {"PNG RGBA 8-bit fitted", "rgba.png", true, nullptr},
        {"PNG RGB 16-bit at 100 %", "rgb16.png", false,
         [] {
             return png({PNG_COLOR_TYPE_RGB, 16}, false);
         }},
        {"PNG RGB 16-bit fitted", "rgb16.png", true, nullptr},
        {"PNG interlaced at 100 %", "interlaced.png", false,
         [] {
             return png({PNG_COLOR_TYPE_RGB, 8, true}, false);
         }},
        {"PNG interlaced fitted", "interlaced.png", true, nullptr},
        {"TIFF LZW at 100 %", "lzw.tif", false, [] { return qtFile(false, "tiff", 1); }},
        {"TIFF LZW fitted", "lzw.tif", true, nullptr},
        {"GIF at 100 %", "blocks.gif", false, [] { return gifOf({quadrants(Width, Height)}); }},
        {"GIF fitted", "blocks.gif", true, nullptr},
        {"WebP at 100 %", "photo.webp", false, [] { return qtFile(false, "webp", -1, 50); }},
        {"WebP fitted", "photo.webp", true, nullptr},
    };
    return all;
}

// Loads and decodes the case's file as the picture area does; prints one
// line: file bytes, result, peak before and after (kB), seconds.
int runCase(const QString& folder, int index) {
    const Case& c = cases().at(size_t(index));
    const QString path = QDir(folder).filePath(QString::fromLatin1(c.file));
    const long before = peakKilobytes();
    class NoClock : public Clock {
    public:
        qint64 nowMs() const override { return 0; }
    } clock;
    JpegProgress progress(clock, {});
    PictureLoader loader;
    PictureSettings settings;
    if (c.fitted)
        settings.scale = FitToWindowScale;
    QElapsedTimer timer;
    timer.start();
    QString result;
    if (!loader.loadPicture(path, settings, Window)) {
        result = QStringLiteral("not loaded");
    } else {
        const JpegResult decoded = loader.picture().decode(progress);
        result = decoded.ok ? QStringLiteral("shown %1x%2")
                                  .arg(loader.picture().image().width())
                                  .arg(loader.picture().image().height())
                            : QStringLiteral("failed");
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    reportCase(path, result, before, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], ChildSwitch) == 0)
        return runCase(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());

    // The files are made by a process of their own too: a process started
    // from this one begins with this one's peak.
    if (argc == 3 && qstrcmp(argv[1], "--write") == 0) {
        for (const Case& c : cases()) {
            const QString name = QDir(QString::fromLocal8Bit(argv[2])).filePath(c.file);
            if (c.make && !writeFile(name, c.make())) {
                std::printf("%s: not written\n", c.file);
                return 2;
            }
        }
        return 0;
    }

    QTemporaryDir dir;
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--write"), dir.path()}) != 0)
        return 2;
    runCases(
        cases().size(), [](size_t i) { return cases()[i].name; },
        [&](size_t i) {
            return QStringList{QString::fromLatin1(ChildSwitch), dir.path(), QString::number(i)};
        },
        28, 20);
    return 0;
}
