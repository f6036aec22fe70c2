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
#include "support/MemoryCases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace velkar;
using namespace velkar::test;

using namespace velkar::bench;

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
    reportCase(path, result, before, seconds);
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

    runCases(
        cases().size(), [](size_t i) { return cases()[i].name; },
        [&](size_t i) {
            return QStringList{QString::fromLatin1(ChildSwitch), QString::number(i)};
        },
        56, 24);
    return 0;
}
