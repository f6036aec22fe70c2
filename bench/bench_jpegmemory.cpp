// What decoding a forged JPEG file costs: a few hundred bytes whose header
// announces a huge progressive picture, the same padded to just under 1 MB,
// forged pictures around the most the limits let through, files of many
// scans, and for comparison a real-sized progressive photo and a truncated
// baseline file. Each case runs in a process of its own, started from this
// one, so that the peak resident size it reports (the kernel's high-water
// mark for the whole process) is its own. The goal: under 300 MB for every
// progressive file under 1 MB. Not a timing benchmark; the seconds are
// printed only to show that a file of many scans stays bounded. MB are
// millions of bytes. With --write <folder> it writes the files instead, as
// case-<n>.jpg, to try them on the program itself.

#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace velkar;
using namespace velkar::test;

namespace {

const char ChildSwitch[] = "--case";
constexpr qsizetype JustUnderOneMegabyte = (1 << 20) - 1;

struct Case {
    const char* name;
    int scale;
    std::function<QByteArray()> make;
};

QByteArray forged(int width, int height) {
    return withAnnouncedSize(encodeFlatJpeg(16, 16, true), width, height);
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"progressive colour 16384x16384", 0, [] { return forged(16384, 16384); }},
        {"progressive gray 16384x16384", 0,
         [] {
             return withAnnouncedSize(encodeJpeg(16, 16, 50, true, JpegKind::Gray), 16384, 16384);
         }},
        {"progressive 16384x16384 padded to 1 MB", 0,
         [] { return paddedTo(forged(16384, 16384), JustUnderOneMegabyte); }},
        {"the same at 1/8", 3, [] { return paddedTo(forged(16384, 16384), JustUnderOneMegabyte); }},
        {"progressive 6400x6400 padded to 1 MB", 0,
         [] { return paddedTo(forged(6400, 6400), JustUnderOneMegabyte); }},
        {"progressive 6200x6200 padded (near the most let through)", 0,
         [] { return paddedTo(forged(6200, 6200), JustUnderOneMegabyte); }},
        {"6200x6200 padded, 100 scans", 0,
         [] { return paddedTo(withScanCount(forged(6200, 6200), MaxJpegScans), 900000); }},
        {"6200x6200 padded, 101 scans", 0,
         [] { return paddedTo(withScanCount(forged(6200, 6200), MaxJpegScans + 1), 900000); }},
        {"16x16 with 20000 scans", 0,
         [] { return withScanCount(encodeFlatJpeg(16, 16, true), 20000); }},
        {"real progressive 6000x4000 4:4:4", 0,
         [] { return encodeFlatJpeg(6000, 4000, true, true); }},
        {"baseline 16384x16384, truncated", 0,
         [] { return withAnnouncedSize(encodeFlatJpeg(16, 16, false), 16384, 16384); }},
    };
    return all;
}

long peakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Loads and decodes the case's file as the picture area does; prints one
// line: file bytes, result, peak before and after decoding (kB), seconds.
int runCase(int index) {
    const Case& c = cases().at(size_t(index));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.jpg"));
    {
        const QByteArray data = c.make();
        if (!writeFile(path, data))
            return 2;
    }
    const long before = peakKilobytes();
    class NoClock : public Clock {
    public:
        qint64 nowMs() const override { return 0; }
    } clock;
    JpegProgress progress(clock, {});
    PictureLoader loader;
    PictureSettings settings;
    settings.scale = quint8(c.scale);
    QElapsedTimer timer;
    timer.start();
    QString result;
    if (!loader.loadPicture(path, settings)) {
        result = QStringLiteral("not loaded");
    } else {
        const JpegResult decoded = loader.picture().decode(progress);
        result = decoded.ok ? QStringLiteral("decoded %1x%2")
                                  .arg(loader.picture().image().width())
                                  .arg(loader.picture().image().height())
                            : QStringLiteral("JPEG error #%1").arg(decoded.messageCode);
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    std::printf("%lld|%s|%ld|%ld|%.2f\n", QFileInfo(path).size(), qPrintable(result), before,
                peakKilobytes(), seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], ChildSwitch) == 0)
        return runCase(QByteArray(argv[2]).toInt());
    // The files themselves, to try on the program: case-<n>.jpg in a folder.
    if (argc == 3 && qstrcmp(argv[1], "--write") == 0) {
        for (size_t i = 0; i < cases().size(); ++i) {
            const QString name =
                QStringLiteral("%1/case-%2.jpg").arg(QString::fromLocal8Bit(argv[2])).arg(i);
            if (!writeFile(name, cases()[i].make()))
                return 2;
        }
        return 0;
    }

    std::printf("%-56s %9s  %-24s %9s %9s %7s\n", "case", "bytes", "result", "before MB", "peak MB",
                "seconds");
    for (size_t i = 0; i < cases().size(); ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(ChildSwitch), QString::number(i)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::printf("%-56s failed to run\n", cases()[i].name);
            continue;
        }
        const QStringList f =
            QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
        if (f.size() != 5)
            continue;
        std::printf("%-56s %9s  %-24s %9.1f %9.1f %7s\n", cases()[i].name, qPrintable(f[0]),
                    qPrintable(f[1]), f[2].toDouble() * 1024 / 1e6, f[3].toDouble() * 1024 / 1e6,
                    qPrintable(f[4]));
    }
    return 0;
}
