/*
 * Checks that readQuickTimeClip takes a movie's length in milliseconds and its content identifier
 * from movies the fixtures build in memory, each written to a temporary folder and read back by
 * path. A length that cannot be read comes back as -1 and an identifier as an empty string.
 * Damaged movies must still give what could be read while CountingPictureReader keeps the bytes
 * read to a few kilobytes. A movie box behind four gigabytes of data, a movie written by ffmpeg
 * and paths that are no regular file complete the cases.
 */
#include "images/QuickTimeClip.h"
#include "support/CountingPictureReader.h"
#include "support/FileFixtures.h"
#include "support/QuickTimeFixtures.h"
#include "support/ToolRun.h"
#include "util/Errors.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace velkar;
using namespace velkar::test;

namespace {

// The identifier the fixtures embed in the metadata, which the rows expect back as text.
const QByteArray Uuid("6F1C0B2E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");

} // namespace

class tst_QuickTimeClip : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A short write stops the whole run, so no row ever reads a half-written movie.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void readsLengthAndContentIdentifier_data();
    void readsLengthAndContentIdentifier();
    void damagedMoviesGiveWhatCouldBeRead_data();
    void damagedMoviesGiveWhatCouldBeRead();
    void findsMovieBoxBehindLargeDataWithoutReadingIt();
    void readsMovieMadeByFfmpeg();
    void refusesWhatIsNotARegularFile();
};

void tst_QuickTimeClip::readsLengthAndContentIdentifier_data() {
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QString>("contentId");
    const QString id = QString::fromLatin1(Uuid);
    QTest::newRow("live photo, version 0 header")
        << livePhotoMovie(2970, Uuid) << qint64(2970) << id;
    // A length of 1800 at 600 units a second gives 3000 ms, here with the movie box placed ahead
    // of the data.
    QTest::newRow("movie box before the data")
        << quickTimeMovie(durationBox("mvhd", 0, 600, 1800) + livePhotoMeta(Uuid), 64, true)
        << qint64(3000) << id;
    // A version 1 header holds a 64-bit length: 7200 seconds at 90000 units a second is 7 200 000
    // ms.
    QTest::newRow("version 1 header, 64-bit length")
        << quickTimeMovie(durationBox("mvhd", 1, 90000, quint64(90000) * 7200))
        << qint64(7200 * 1000) << QString();
    // One unit a second and a length near 2^64 overflow milliseconds, so the result is held at the
    // largest qint64.
    QTest::newRow("length beyond milliseconds")
        << quickTimeMovie(durationBox("mvhd", 1, 1, ~quint64(0) - 1))
        << std::numeric_limits<qint64>::max() << QString();
    // The movie header's length is 0, so the tracks decide: 88200 units over 44100 is 2000 ms,
    // longer than the 1500 ms track.
    QTest::newRow("no movie length: the longest track's")
        << quickTimeMovie(durationBox("mvhd", 0, 0, 0) + trackBox(1000, 1500) +
                          trackBox(44100, 44100 * 2))
        << qint64(2000) << QString();
    QTest::newRow("metadata without the identifier")
        << quickTimeMovie(durationBox("mvhd", 0, 600, 600) +
                          quickTimeMeta({{"com.apple.quicktime.make", "Apple"}}))
        << qint64(1000) << QString();
    // The identifier's key is there but its data entry is not of a text type, so only the length
    // is read.
    QTest::newRow("identifier of another type than text")
        << quickTimeMovie(
               durationBox("mvhd", 0, 600, 600) +
               isoBox("meta", isoBox("hdlr", QByteArray(25, '\0')) +
                                  isoBox("keys", big32(0) + big32(1) + big32(46) + "mdta" +
                                                     "com.apple.quicktime.content."
                                                     "identifier") +
                                  isoBox("ilst", big32(24) + big32(1) +
                                                     isoBox("data", big32(23) + big32(0)))))
        << qint64(1000) << QString();
    QTest::newRow("not a movie") << QByteArray("\xff\xd8\xff\xd9", 4) << qint64(-1) << QString();
}

void tst_QuickTimeClip::readsLengthAndContentIdentifier() {
    QFETCH(QByteArray, movie);
    QFETCH(qint64, durationMs);
    QFETCH(QString, contentId);
    const QuickTimeClip clip = readQuickTimeClip(write(QStringLiteral("clip.mov"), movie));
    QCOMPARE(clip.durationMs, durationMs);
    QCOMPARE(clip.contentId, contentId);
}

// The header most rows share gives 3000 ms once reached; the rows that expect -1 break the walk
// before it.
void tst_QuickTimeClip::damagedMoviesGiveWhatCouldBeRead_data() {
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<qint64>("durationMs");
    const QByteArray header = durationBox("mvhd", 0, 600, 1800);
    const QByteArray type = isoBox("ftyp", QByteArray("qt  ") + big32(0));
    // A box claiming 0x7fffffff bytes runs past the end of the file, so the movie box inside it is
    // never read.
    QTest::newRow("box larger than the file")
        << type + big32(0x7fffffff) + "moov" + header << qint64(-1);
    QTest::newRow("64-bit size past the end")
        << type + big32(1) + "moov" + big64(quint64(1) << 62) + header << qint64(-1);
    // A size of 4 is less than the 8 bytes of a box's own size and type, so the walk cannot go on
    // from there.
    QTest::newRow("box smaller than its header")
        << type + big32(4) + "free" + isoBox("moov", header) << qint64(-1);
    QTest::newRow("movie header cut short")
        << type + isoBox("moov", isoBox("mvhd", QByteArray(12, '\0'))) << qint64(-1);
    QTest::newRow("unknown header version")
        << type + isoBox("moov", isoBox("mvhd", QByteArray(1, '\x07') + QByteArray(99, '\0')))
        << qint64(-1);
    // More boxes than any movie has: the walk stops before the movie box.
    QByteArray many = type;
    // Each empty box is 8 bytes, so this puts 32 × MaxBoxes bytes of boxes ahead of the movie box.
    for (int i = 0; i < 4 * QuickTimeClip::MaxBoxes; ++i)
        many += isoBox("free", {});
    QTest::newRow("thousands of empty boxes") << many + isoBox("moov", header) << qint64(-1);
    // Counts and sizes near 2^32 in the keys and items: the length is still read, the identifier
    // is not.
    QTest::newRow("keys and items forged")
        << quickTimeMovie(header + isoBox("meta", isoBox("keys", big32(0) + big32(0xffffffff) +
                                                                     big32(0xfffffff0) + "mdta") +
                                                      isoBox("ilst", big32(0xffff) + big32(1))))
        << qint64(3000);
    // Padding the metadata by MaxMetaBytes takes it over the limit, so the identifier inside is
    // dropped while the length is kept.
    QTest::newRow("metadata larger than any phone writes")
        << quickTimeMovie(header + isoBox("meta", livePhotoMeta(Uuid) +
                                                      QByteArray(QuickTimeClip::MaxMetaBytes, 0)))
        << qint64(3000);
}

void tst_QuickTimeClip::damagedMoviesGiveWhatCouldBeRead() {
    QFETCH(QByteArray, movie);
    QFETCH(qint64, durationMs);
    // Made before the read, so bytesRead covers what readQuickTimeClip takes from the file.
    const CountingPictureReader counting;
    const QuickTimeClip clip = readQuickTimeClip(write(QStringLiteral("damaged.mov"), movie));
    QCOMPARE(clip.durationMs, durationMs);
    QVERIFY(clip.contentId.isEmpty());
    // No damaged row may cost more than 16 KiB of reading.
    QVERIFY2(counting.bytesRead() <= 16 * 1024, qPrintable(QString::number(counting.bytesRead())));
}

void tst_QuickTimeClip::findsMovieBoxBehindLargeDataWithoutReadingIt() {
    // Four gigabytes of movie data (a hole in the file, which costs no
    // disk) in a box of 64-bit size, then the movie box, as a phone writes
    // a long clip.
    const QString path = m_dir.filePath(QStringLiteral("long.mov"));
    // 4 << 30 bytes, 4 GiB, more than a 32-bit box size can hold.
    const qint64 dataBytes = qint64(4) << 30;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(isoBox("ftyp", QByteArray("qt  ") + big32(0)));
        // Size field 1 announces a 64-bit size after the type; the data plus these 16 bytes of
        // header is the box's whole length.
        file.write(big32(1) + "mdat" + big64(quint64(dataBytes) + 16));
        QVERIFY(file.seek(file.pos() + dataBytes));
        // 600 × 3600 units at 600 a second is one hour, 3 600 000 ms.
        file.write(isoBox("moov", durationBox("mvhd", 1, 600, 600 * 3600) + livePhotoMeta(Uuid)));
    }
    const CountingPictureReader counting;
    const QuickTimeClip clip = readQuickTimeClip(path);
    QCOMPARE(clip.durationMs, qint64(3600) * 1000);
    QCOMPARE(clip.contentId, QString::fromLatin1(Uuid));
    // Reaching the movie box may take at most 4096 bytes, so the data has to be jumped over, not
    // read.
    QVERIFY2(counting.bytesRead() <= 4096, qPrintable(QString::number(counting.bytesRead())));
}

void tst_QuickTimeClip::readsMovieMadeByFfmpeg() {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed (the install script installs it)");
    const QString path = m_dir.filePath(QStringLiteral("ffmpeg.mov"));
    // ffmpeg writes a 2.5 second test clip of 64 × 48 at ten frames a second as a mov file.
    const ToolRun run =
        runTool(ffmpeg,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc=duration=2.5:size=64x48:rate=10"), QStringLiteral("-f"),
                 QStringLiteral("mov"), path},
                60000);
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    const QuickTimeClip clip = readQuickTimeClip(path);
    // The length may differ from 2.5 s by up to 100 ms; the movie ffmpeg writes carries no content
    // identifier.
    QVERIFY2(qAbs(clip.durationMs - 2500) <= 100, qPrintable(QString::number(clip.durationMs)));
    QVERIFY(clip.contentId.isEmpty());
}

void tst_QuickTimeClip::refusesWhatIsNotARegularFile() {
    QVERIFY_THROWS_EXCEPTION(IOError,
                             readQuickTimeClip(m_dir.filePath(QStringLiteral("none.mov"))));
    QVERIFY_THROWS_EXCEPTION(IOError, readQuickTimeClip(m_dir.path()));
}

QTEST_GUILESS_MAIN(tst_QuickTimeClip)
#include "tst_QuickTimeClip.moc"
