// Videos shown by their poster frame: a clip of each container and codec the
// program gathers, made here by ffmpeg, shows its first frame the right way
// up, fitted like a picture, with its length, size and codec; a cover the
// file names wins over the first frame; and damaged, forged and false clips
// fail quickly, bounded in memory, each in a process of its own.

#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "images/ThumbnailMaker.h"
#include "images/VideoPoster.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/MemoryCases.h"
#include "support/PictureFixtures.h"
#include "support/VideoFixtures.h"
#include "util/Clock.h"
#include "util/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace velkar;
using namespace velkar::test;

namespace {

constexpr int Width = 128;
constexpr int Height = 96;
const QList<QColor> Upright{Qt::red, Qt::green, Qt::blue, Qt::white};
// What ffmpeg's own player shows of the sideways clip: turned a quarter
// counterclockwise, as its display matrix asks.
const QList<QColor> TurnedCounterclockwise{Qt::green, Qt::white, Qt::red, Qt::blue};
// The cover: the quadrants mirrored both ways.
const QList<QColor> Cover{Qt::white, Qt::blue, Qt::green, Qt::red};

QString coloursText(const QList<QColor>& colours) {
    QStringList names;
    for (const QColor& c : colours)
        names << c.name();
    return names.join(QLatin1Char(' '));
}

bool nearColours(const QList<QColor>& actual, const QList<QColor>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (!nearColour(actual[i], expected[i]))
            return false;
    return true;
}

// Replaces the size bytes (2 or 4) skip bytes after the first tag that
// follows box.
QByteArray patched(QByteArray bytes, const char* box, const char* tag, int skip, quint32 value,
                   int size = 4) {
    const qsizetype boxAt = bytes.indexOf(box);
    const qsizetype at = boxAt < 0 ? -1 : bytes.indexOf(tag, boxAt);
    if (at < 0)
        return QByteArray();
    const qsizetype where = at + qsizetype(std::strlen(tag)) + skip;
    if (size == 2)
        qToBigEndian(quint16(value), bytes.data() + where);
    else
        qToBigEndian(value, bytes.data() + where);
    return bytes;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// In the child: loads path as the picture area does, fitted, and prints
// whether it loaded, the growth of its peak memory in kB and the duration.
int loadInChild(const char* path) {
    const long before = bench::peakKilobytes();
    PictureLoader loader;
    PictureSettings settings;
    settings.scale = FitToWindowScale;
    bool shown = loader.loadPicture(QString::fromLocal8Bit(path), settings, QSize(1920, 1080));
    if (shown) {
        const SteadyClock clock;
        JpegProgress progress(clock, {});
        shown = loader.picture().decode(progress).ok;
    }
    std::printf("%d|%ld|%lld\n", shown ? 1 : 0, bench::peakKilobytes() - before,
                loader.picture().videoFacts().durationMs);
    return 0;
}

} // namespace

class TestVideoPoster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void posterOfEachKind_data();
    void posterOfEachKind();
    void badVideos_data();
    void badVideos();
    void abandonedReadStops();
    void thumbnailIsThePoster();
    void durationText_data();
    void durationText();
    void brokenFirstKeyFrameGivesTheNextOnesPoster();
    void coloursOfTheStreamsMatrixAndRange_data();
    void coloursOfTheStreamsMatrixAndRange();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Makes a clip once for every test that uses it.
    void clip(const QString& name, const QStringList& arguments) {
        if (QFile::exists(path(name)))
            return;
        const QString failure = makeClip(m_dir.path(), name, Width, Height, 1.0, arguments);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QTemporaryDir m_dir;
    ManualClock m_clock;
};

void TestVideoPoster::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (!hasFfmpeg())
        QSKIP("the ffmpeg program makes the clips");
}

void TestVideoPoster::posterOfEachKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments"); // of the encode
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QColor>>("quadrants");
    const QStringList x264{"-c:v", "libx264", "-g", "100"};
    const QStringList x265{"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=error"};
    const QStringList mpeg4{"-c:v", "mpeg4", "-q:v", "2", "-g", "100"};
    const QSize landscape(Width, Height);
    QTest::newRow("H.264 in MP4") << "a.mp4" << x264 << "H.264" << landscape << Upright;
    QTest::newRow("HEVC in MOV") << "b.MOV" << x265 << "HEVC" << landscape << Upright;
    // As a phone records HDR: HEVC Main 10.
    QTest::newRow("10-bit HEVC in MOV")
        << "b10.MOV" << x265 + QStringList{"-pix_fmt", "yuv420p10le"} << "HEVC" << landscape
        << Upright;
    QTest::newRow("VP9 in WebM") << "c.webm"
                                 << QStringList{"-c:v", "libvpx-vp9", "-crf",      "20",
                                                "-b:v", "0",          "-deadline", "realtime"}
                                 << "VP9" << landscape << Upright;
    QTest::newRow("H.264 in MKV") << "d.mkv" << x264 << "H.264" << landscape << Upright;
    QTest::newRow("MPEG-4 in AVI") << "e.avi" << mpeg4 << "MPEG-4" << landscape << Upright;
    QTest::newRow("MPEG-4 in 3GP") << "f.3gp" << mpeg4 << "MPEG-4" << landscape << Upright;
    QTest::newRow("H.264 in M4V") << "g.m4v" << x264 + QStringList{"-f", "mp4"} << "H.264"
                                  << landscape << Upright;
    // A transport stream's length is read from its last packets.
    QTest::newRow("H.264 in MPEG-TS")
        << "h.MTS" << x264 + QStringList{"-f", "mpegts"} << "H.264" << landscape << Upright;
    QTest::newRow("HEVC in M2TS") << "i.m2ts" << x265 + QStringList{"-f", "mpegts"} << "HEVC"
                                  << landscape << Upright;
    // Made from a.mp4 in the test: the same frames, the turn in the display
    // matrix alone, as a phone records a portrait clip.
    QTest::newRow("recorded sideways")
        << "j.mp4" << QStringList() << "H.264" << QSize(Height, Width) << TurnedCounterclockwise;
    // Made from a.mp4 with a cover the file names as its poster.
    QTest::newRow("cover named by the file")
        << "k.mp4" << QStringList() << "H.264" << landscape << Cover;
}

void TestVideoPoster::posterOfEachKind() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, codec);
    QFETCH(QSize, size);
    QFETCH(QList<QColor>, quadrants);
    if (name == QLatin1String("j.mp4") || name == QLatin1String("k.mp4")) {
        clip("a.mp4", {"-c:v", "libx264", "-g", "100"});
        QStringList remux{"-hide_banner", "-loglevel", "error", "-y", "-i", path("a.mp4")};
        if (name == QLatin1String("j.mp4")) {
            remux << "-c"
                  << "copy"
                  << "-metadata:s:v:0"
                  << "rotate=90";
        } else {
            QImage cover = quadrantsImage(Width, Height).mirrored(true, true);
            QVERIFY(cover.save(path("cover.jpg"), "JPEG", 95));
            remux << "-i" << path("cover.jpg") << "-map"
                  << "0"
                  << "-map"
                  << "1"
                  << "-c:v:0"
                  << "copy"
                  << "-c:v:1"
                  << "mjpeg"
                  << "-disposition:v:1"
                  << "attached_pic";
        }
        const ToolRun run = runTool("ffmpeg", remux << path(name), 60000);
        QVERIFY2(run.exitCode == 0, run.output.constData());
    } else {
        clip(name, arguments);
    }

    const VideoPoster poster = VideoPoster::read(path(name));
    QCOMPARE(poster.facts().size, size);
    QCOMPARE(poster.facts().codec, codec);
    QVERIFY2(qAbs(poster.facts().durationMs - 1000) <= 150,
             qPrintable(QString::number(poster.facts().durationMs)));
    const QImage whole = poster.image();
    QCOMPARE(whole.size(), size);
    QVERIFY2(nearColours(quadrantColours(whole), quadrants),
             qPrintable(coloursText(quadrantColours(whole))));

    // As the picture area has it: fitted, prefetched and kept like a
    // picture, decoded at the fitted size.
    PictureLoader loader;
    PictureSettings fit;
    fit.scale = FitToWindowScale;
    QVERIFY(loader.loadPicture(path(name), fit, QSize(64, 64)));
    Picture& picture = loader.picture();
    QVERIFY(picture.isVideo());
    QCOMPARE(picture.fullSize(), size);
    const QSize fitted = size.scaled(64, 64, Qt::KeepAspectRatio);
    QCOMPARE(picture.size(), fitted);
    QVERIFY(picture.needsDecoding());
    JpegProgress progress(m_clock, {});
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(picture.image().size(), fitted);
    QVERIFY2(nearColours(quadrantColours(picture.image()), quadrants),
             qPrintable(coloursText(quadrantColours(picture.image()))));
    // Fitted to a larger area later, the poster is read again from the file.
    picture.setFitArea(QSize(100, 100));
    QVERIFY(picture.needsDecoding());
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(picture.image().size(), size.scaled(100, 100, Qt::KeepAspectRatio));
    QVERIFY(nearColours(quadrantColours(picture.image()), quadrants));
}

void TestVideoPoster::badVideos_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");
    if (!QFile::exists(path("a.mp4")))
        clip("a.mp4", {"-c:v", "libx264", "-g", "100"});
    clip("moovfirst.mp4", {"-c:v", "libx264", "-movflags", "+faststart"});
    const QByteArray mp4 = fileBytes(path("a.mp4"));
    const QByteArray faststart = fileBytes(path("moovfirst.mp4"));
    const qsizetype mdat = faststart.indexOf("mdat");
    QTest::newRow("cut short before its index") << "cut.mp4" << mp4.left(mp4.size() / 2) << false;
    QTest::newRow("header only") << "header.mp4" << faststart.left(mdat + 4) << false;
    QTest::newRow("a JPEG named .mp4")
        << "photo.mp4" << qtEncoded(quadrantsImage(Width, Height), "jpeg") << false;
    QTest::newRow("noise named .MTS") << "noise.MTS" << QByteArray(1 << 20, '\x47') << false;
    QTest::newRow("empty") << "empty.mov" << QByteArray() << false;
    // The sample entry's width and height, after its 24 bytes of fields.
    QTest::newRow("forged 65535 x 65535")
        << "huge.mp4"
        << patched(patched(mp4, "stsd", "avc1", 24, 0xffff, 2), "stsd", "avc1", 26, 0xffff, 2)
        << false;
    // A length of 136 years at one tick a second: shown, without a length.
    QTest::newRow("forged duration")
        << "long.mp4"
        << patched(patched(mp4, "moov", "mvhd", 12, 1), "moov", "mvhd", 16, 0xffffffff) << true;
}

void TestVideoPoster::badVideos() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    QVERIFY(name.startsWith(QLatin1String("empty")) || !content.isEmpty());
    QVERIFY(writeFile(path(name), content));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--load", path(name)});
    // Far beyond what a refusal takes: only a hang reaches it.
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('|');
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0] == "1", shown);
    const long grownKilobytes = fields[1].toLong();
    QVERIFY2(grownKilobytes < 300 * 1000, fields[1].constData());
    if (shown)
        QCOMPARE(fields[2].toLongLong(), -1); // a forged length is not shown
}

void TestVideoPoster::abandonedReadStops() {
    clip("a.mp4", {"-c:v", "libx264", "-g", "100"});
    const std::atomic_bool cancel{true};
    QVERIFY_THROWS_EXCEPTION(Error, VideoPoster::read(path("a.mp4"), &cancel));
    PictureLoader loader;
    QVERIFY(!loader.loadPicture(path("a.mp4"), PictureSettings(), QSize(64, 64), std::nullopt,
                                &cancel));
}

// The overview's thumbnail of a clip, made for the desktop's cache.
void TestVideoPoster::thumbnailIsThePoster() {
    clip("a.mp4", {"-c:v", "libx264", "-g", "100"});
    const MadeThumbnail made = ThumbnailMaker::make(path("a.mp4"), 64);
    QCOMPARE(made.image.size(), QSize(64, 48));
    QVERIFY2(nearColours(quadrantColours(made.image), Upright),
             qPrintable(coloursText(quadrantColours(made.image))));
}

void TestVideoPoster::durationText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << qint64(-1) << QString();
    QTest::newRow("under a second") << qint64(400) << "0:00";
    QTest::newRow("rounded to the second") << qint64(12600) << "0:13";
    QTest::newRow("minutes") << qint64(754000) << "12:34";
    QTest::newRow("hours") << qint64(3723000) << "1:02:03";
}

void TestVideoPoster::durationText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(videoDurationText(ms), text);
}

// The first key frame's picture cannot be decoded (its slice header
// spoilt): the poster is the next key frame, a second on, black in this
// clip.
void TestVideoPoster::brokenFirstKeyFrameGivesTheNextOnesPoster() {
    const QString failure = makeClip(m_dir.path(), QStringLiteral("broken-key.mp4"), Width, Height,
                                     2.0, {"-c:v", "libx264", "-g", "10"});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QByteArray bytes = fileBytes(path(QStringLiteral("broken-key.mp4")));
    // The first sample's units, each a 4-byte length and the unit, from the
    // start of the media data: the key frame's slice header is spoilt.
    const qsizetype mdat = bytes.indexOf("mdat");
    QVERIFY(mdat > 0);
    qsizetype at = mdat + 4;
    bool patchedSlice = false;
    for (int unit = 0; unit < 8 && at + 5 <= bytes.size() && !patchedSlice; ++unit) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if ((bytes.at(at + 4) & 0x1f) == 5 && length > 9) {
            for (int i = 5; i < 13; ++i)
                bytes[at + i] = char(0xff);
            patchedSlice = true;
        }
        at += 4 + qsizetype(length);
    }
    QVERIFY(patchedSlice);
    QFile broken(path(QStringLiteral("broken.mp4")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write(bytes) == bytes.size());
    broken.close();

    const QImage shown = VideoPoster::read(broken.fileName()).image(QSize(Width, Height));
    QVERIFY(!shown.isNull());
    for (const QColor& c : quadrantColours(shown))
        QVERIFY2(nearColour(c, Qt::black), qPrintable(c.name()));
}

void TestVideoPoster::coloursOfTheStreamsMatrixAndRange_data() {
    QTest::addColumn<QString>("matrix"); // as ffmpeg names it
    QTest::addColumn<QString>("range");
    QTest::addColumn<QColor>("colour");
    // Green and a dark grey, where a wrong matrix or range shows most;
    // unmarked small clips are taken as BT.601.
    QTest::newRow("BT.709, green") << "bt709"
                                   << "tv" << QColor(Qt::green);
    QTest::newRow("BT.601, green") << "smpte170m"
                                   << "tv" << QColor(Qt::green);
    QTest::newRow("BT.2020, green") << "bt2020nc"
                                    << "tv" << QColor(Qt::green);
    QTest::newRow("BT.709 full range, dark grey") << "bt709"
                                                  << "pc" << QColor(0x20, 0x20, 0x20);
    QTest::newRow("BT.709 full range, green") << "bt709"
                                              << "pc" << QColor(Qt::green);
    QTest::newRow("unmarked, green") << ""
                                     << "tv" << QColor(Qt::green);
}

// A lossless clip of one colour, converted to YUV with the matrix and range
// its stream then names: the poster shows the colour again, within the
// rounding of 4:2:0 and 8 bits, whichever the matrix.
void TestVideoPoster::coloursOfTheStreamsMatrixAndRange() {
    QFETCH(QString, matrix);
    QFETCH(QString, range);
    QFETCH(QColor, colour);
    const QString name =
        QStringLiteral("colour-%1-%2-%3.mp4")
            .arg(matrix.isEmpty() ? QStringLiteral("none") : matrix, range, colour.name().mid(1));
    const QString scale =
        matrix.isEmpty()
            ? QStringLiteral("format=yuv420p")
            : QStringLiteral("scale=out_color_matrix=%1:out_range=%2,format=yuv420p")
                  .arg(matrix == QLatin1String("smpte170m") ? QStringLiteral("bt601") : matrix,
                       range);
    QStringList arguments{
        "-hide_banner", "-loglevel",
        "error",        "-y",
        "-f",           "lavfi",
        "-i",           QStringLiteral("color=c=%1:s=160x96:r=10:d=0.5").arg(colour.name()),
        "-vf",          scale,
        "-c:v",         "libx264",
        "-qp",          "0"};
    if (!matrix.isEmpty())
        arguments << "-colorspace" << matrix << "-color_range" << range;
    const ToolRun run = runTool("ffmpeg", arguments << path(name), 60000);
    QVERIFY2(run.exitCode == 0, run.output.constData());

    const QImage shown = VideoPoster::read(path(name)).image(QSize(80, 48));
    QVERIFY(!shown.isNull());
    const QColor centre = shown.pixelColor(40, 24);
    QVERIFY2(nearColour(centre, colour, 4),
             qPrintable(QStringLiteral("%1 for %2").arg(centre.name(), colour.name())));
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        QCoreApplication app(argc, argv);
        return loadInChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TestVideoPoster test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VideoPoster.moc"
