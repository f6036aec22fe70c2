/*
 * Checks what readShootingInfo takes from photo files of many kinds: the date taken with its
 * sub-seconds and offset and where that date came from, the camera, exposure and pixel size, and
 * identifiers in a maker note. Each row builds its file in memory from the fixtures, writes it to
 * a temporary folder with a fixed file time and reads it back by path. Where no EXIF date can be
 * read the file time stands in; damaged files must still return and report their damage in
 * problem. CountingPictureReader bounds how much of a large file is read, and exifDateTime is
 * tested on its own.
 */
#include "images/PictureFileReader.h"
#include "images/ShootingInfoReader.h"
#include "support/CountingPictureReader.h"
#include "support/ExifFixtures.h"
#include "support/FileFixtures.h"
#include "support/JpegFixtures.h"
#include "util/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>

using namespace velkar;
using namespace velkar::test;

namespace {

// The day every expected time of the rows falls on.
const QDate Day(2024, 5, 3);
// The time a fixture's file is given, to tell it from a date taken.
const QDateTime FileTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::LocalTime);

// With an offset the expected time is fixed to it, without one it is local time; the tests compare
// the time spec too, so the two must not be mixed.
QDateTime at(QTime time, std::optional<int> offsetSeconds = std::nullopt) {
    return offsetSeconds ? QDateTime(Day, time, Qt::OffsetFromUTC, *offsetSeconds)
                         : QDateTime(Day, time, Qt::LocalTime);
}

// Encoded once and kept, so every row wraps the same 48 × 32 JPEG.
QByteArray smallJpeg() {
    static const QByteArray jpeg = encodeJpeg(48, 32, 80);
    return jpeg;
}

// The same 48 × 32 as smallJpeg, the size rows expect where no EXIF size is given.
QImage smallPicture() {
    return quadrants(48, 32);
}

// The EXIF of most rows: a camera and a date with sub-seconds and offset.
ExifBuilder cameraExif(bool big = false) {
    ExifBuilder b(big);
    // Sub-seconds "25" mean 0.25 s, so with the offset this is 14:07:09.250 at nine hours east,
    // the tokyo time of the rows.
    b.camera("Velkar", "Test One").taken("2024:05:03 14:07:09", "25", "+09:00");
    // Two long values the rows read back as the 4000 × 3000 pixel size, which is taken over the
    // size of the wrapped picture.
    b.longValue(ExifBuilder::Exif, 0xa002, 4000).longValue(ExifBuilder::Exif, 0xa003, 3000);
    return b;
}

// A picture of noise, which no encoder makes small.
QImage noise(int side) {
    // A linear congruential generator with a fixed seed gives the same bytes every run; each byte
    // is the top eight bits of the state, three bytes a pixel.
    QImage image(side, side, QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            image.scanLine(y)[x] = uchar(state >> 24);
        }
    return image;
}

} // namespace

Q_DECLARE_METATYPE(TakenSource)

class tst_ShootingInfoReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        // Every file gets FileTime as its time, which the fallback rows expect as the date taken.
        makeFile(path, bytes, FileTime);
        return path;
    }

private slots:
    void readsTheDateOfEveryKind_data();
    void readsTheDateOfEveryKind();
    void readsTheCameraAndExposure();
    void burstFramesKeepTheirOrder();
    void readsAppleMakerNoteIdentifiers_data();
    void readsAppleMakerNoteIdentifiers();
    void parsesDateTexts_data();
    void parsesDateTexts();
    void fallsBackToTheFileTime_data();
    void fallsBackToTheFileTime();
    void damagedFilesEndInTheirFileTime_data();
    void damagedFilesEndInTheirFileTime();
    void readsOnlyWhatItNeeds_data();
    void readsOnlyWhatItNeeds();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
};

void tst_ShootingInfoReader::readsTheDateOfEveryKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QDateTime>("taken");
    QTest::addColumn<TakenSource>("source");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QSize>("pixelSize");

    const TakenSource original = TakenSource::DateTimeOriginal;
    const QDateTime tokyo = at(QTime(14, 7, 9, 250), 9 * 3600);
    const QSize exifSize(4000, 3000);
    // One block of EXIF, wrapped in a different way by each kind of file below.
    const QByteArray tiff = cameraExif().tiff();

    QTest::newRow("jpeg") << "a.jpg" << jpegWithExif(smallJpeg(), tiff) << tokyo << original
                          << "Test One" << exifSize;
    {
        ExifBuilder b(true);
        // An empty sub-second text and a negative offset; with no EXIF size the JPEG's own 48 × 32
        // is taken.
        b.camera("Velkar", "Big Endian").taken("2024:05:03 06:30:00", "", "-05:00");
        QTest::newRow("jpeg, big-endian, offset -05:00")
            << "b.JPG" << jpegWithExif(smallJpeg(), b.tiff()) << at(QTime(6, 30), -5 * 3600)
            << original << "Big Endian" << QSize(48, 32);
    }
    {
        ExifBuilder b;
        b.camera("Velkar", "Local").taken("2024:05:03 23:59:59");
        QTest::newRow("jpeg, no offset: local time")
            << "c.jpeg" << jpegWithExif(smallJpeg(), b.tiff()) << at(QTime(23, 59, 59)) << original
            << "Local" << QSize(48, 32);
    }
    {
        ExifBuilder b;
        // Only a digitized date and no camera: the source says so and the model stays empty.
        b.ascii(ExifBuilder::Exif, 0x9004, "2024:05:03 08:00:00");
        QTest::newRow("jpeg, digitized only")
            << "d.jpg" << jpegWithExif(smallJpeg(), b.tiff()) << at(QTime(8, 0))
            << TakenSource::DateTimeDigitized << "" << QSize(48, 32);
    }
    // heifWithExif gives empty bytes where libheif cannot encode the kind, and the test then skips
    // the row.
    QTest::newRow("heic") << "e.heic" << heifWithExif(smallPicture(), heif_compression_HEVC, tiff)
                          << tokyo << original << "Test One" << exifSize;
    QTest::newRow("avif") << "f.avif" << heifWithExif(smallPicture(), heif_compression_AV1, tiff)
                          << tokyo << original << "Test One" << exifSize;
    {
        // libtiff writes the directories after the pixels: here 200 KB on.
        ExifBuilder b;
        // Sub-seconds "5" mean half a second, 500 ms; no offset is given, so the time is local.
        b.camera("Velkar", "Scanner").taken("2024:05:03 10:00:00", "5");
        // In a plain TIFF the first directory's 640 × 480 is the size taken.
        b.longValue(ExifBuilder::First, 0x0100, 640).longValue(ExifBuilder::First, 0x0101, 480);
        b.padding = QByteArray(200 * 1024, '\x7f');
        QTest::newRow("tiff, directories after the pixels")
            << "g.tif" << b.tiff() << at(QTime(10, 0, 0, 500)) << original << "Scanner"
            << QSize(640, 480);
    }
    {
        // A RAW's first directory describes a preview: not the picture's size.
        ExifBuilder b = cameraExif(true);
        // With the extra entry below in the first directory, its 160 × 120 is not taken; the row
        // expects the EXIF's 4000 × 3000.
        b.longValue(ExifBuilder::First, 0x0100, 160).longValue(ExifBuilder::First, 0x0101, 120);
        b.raw(ExifBuilder::First, 0xc612, ExifBuilder::Byte, 4, QByteArray("\1\4\0\0", 4));
        QTest::newRow("dng") << "h.dng" << b.tiff() << tokyo << original << "Test One" << exifSize;
        // Without an EXIF size the first directory's 160 × 120 is not taken either: the size stays
        // empty.
        ExifBuilder noSize;
        noSize.camera("Velkar", "Raw").taken("2024:05:03 14:07:09");
        noSize.longValue(ExifBuilder::First, 0x0100, 160);
        noSize.longValue(ExifBuilder::First, 0x0101, 120);
        QTest::newRow("nef, size of the preview only")
            << "i.NEF" << noSize.tiff() << at(QTime(14, 7, 9)) << original << "Raw" << QSize();
    }
    const QByteArray png = qtEncoded(smallPicture(), "png");
    // eXIf chunks before and after the picture data are both found, and a leading "Exif" with two
    // zero bytes is passed over.
    QTest::newRow("png, eXIf before the data")
        << "j.png" << pngWithChunk(png, pngChunk("eXIf", tiff), false) << tokyo << original
        << "Test One" << exifSize;
    QTest::newRow("png, eXIf after the data, Exif header")
        << "k.png" << pngWithChunk(png, pngChunk("eXIf", QByteArray("Exif\0\0", 6) + tiff), true)
        << tokyo << original << "Test One" << exifSize;
    QTest::newRow("webp") << "l.webp"
                          << webpWithExif(qtEncoded(smallPicture(), "webp"), QSize(48, 32), tiff)
                          << tokyo << original << "Test One" << exifSize;
    {
        const ExifBuilder b = cameraExif();
        // cr3With takes the first directory and the EXIF directory as separate pieces.
        QTest::newRow("cr3") << "m.CR3" << cr3With(b.firstOnly(), b.exifOnly()) << tokyo << original
                             << "Test One" << exifSize;
    }
    // The RAF holds the whole JPEG with its EXIF inside.
    QTest::newRow("raf") << "n.raf" << rafWith(jpegWithExif(smallJpeg(), tiff)) << tokyo << original
                         << "Test One" << exifSize;
}

void tst_ShootingInfoReader::readsTheDateOfEveryKind() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QDateTime, taken);
    QFETCH(TakenSource, source);
    QFETCH(QString, model);
    QFETCH(QSize, pixelSize);
    // Empty bytes mean the fixture could not encode the kind on this machine.
    if (bytes.isEmpty())
        QSKIP("libheif has no encoder for this kind on this machine");

    const ShootingInfo info = readShootingInfo(write(name, bytes));
    QCOMPARE(info.source, source);
    // QDateTime's == compares instants only, so the time spec, the offset and the milliseconds are
    // checked on their own.
    QCOMPARE(info.taken, taken);
    QCOMPARE(info.taken.timeSpec(), taken.timeSpec());
    QCOMPARE(info.taken.offsetFromUtc(), taken.offsetFromUtc());
    QCOMPARE(info.taken.time().msec(), taken.time().msec());
    // hasOffset and hasSubSeconds must agree with the expected time: a spec fixed to an offset and
    // a non-zero millisecond.
    QCOMPARE(info.hasOffset, taken.timeSpec() == Qt::OffsetFromUTC);
    QCOMPARE(info.hasSubSeconds, taken.time().msec() != 0);
    QCOMPARE(info.model, model);
    QCOMPARE(info.pixelSize, pixelSize);
    QCOMPARE(info.problem, QString());
}

void tst_ShootingInfoReader::readsTheCameraAndExposure() {
    using B = ExifBuilder;
    ExifBuilder b(true);
    b.camera("Velkar Optics", "V-10").taken("2024:05:03 14:07:09");
    b.ascii(B::Exif, 0xa431, "0123456789").ascii(B::Exif, 0xa434, "VK 24-70mm F2.8");
    // Exposure time, aperture, ISO, focal lengths and flash come back from their entries as
    // written.
    b.rational(B::Exif, 0x829a, 1, 250).rational(B::Exif, 0x829d, 28, 10);
    b.shortValue(B::Exif, 0x8827, 1600).rational(B::Exif, 0x920a, 350, 10);
    b.shortValue(B::Exif, 0xa405, 52).shortValue(B::Exif, 0x9209, 0x19);
    const ShootingInfo info =
        readShootingInfo(write("camera.jpg", jpegWithExif(smallJpeg(), b.tiff())));

    QCOMPARE(info.make, QStringLiteral("Velkar Optics"));
    QCOMPARE(info.model, QStringLiteral("V-10"));
    QCOMPARE(info.serialNumber, QStringLiteral("0123456789"));
    QCOMPARE(info.lensModel, QStringLiteral("VK 24-70mm F2.8"));
    QCOMPARE(info.exposureTime, (ExifRational{1, 250}));
    QCOMPARE(info.fNumber, (ExifRational{28, 10}));
    QCOMPARE(info.iso, 1600);
    QCOMPARE(info.focalLength, (ExifRational{350, 10}));
    QCOMPARE(info.focalLength35mm, 52);
    QCOMPARE(info.flash, 0x19);
    // cameraKey joins make, model and serial number with newlines.
    QCOMPARE(info.cameraKey(), QStringLiteral("Velkar Optics\nV-10\n0123456789"));
}

void tst_ShootingInfoReader::burstFramesKeepTheirOrder() {
    // Ten frames a second, all within one second of the clock.
    QList<QDateTime> times;
    // Tenths "0", "1", "2" and "9" within one second of the clock give 0, 100, 200 and 900 ms, so
    // only the sub-seconds order the frames.
    for (const char* tenths : {"0", "1", "2", "9"}) {
        ExifBuilder b;
        b.taken("2024:05:03 14:07:09", tenths);
        times << readShootingInfo(write(QStringLiteral("burst%1.jpg").arg(tenths),
                                        jpegWithExif(smallJpeg(), b.tiff())))
                     .taken;
    }
    // Strictly increasing: equal times would mean the sub-seconds were lost.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i - 1] < times[i], qPrintable(times[i].toString(Qt::ISODateWithMs)));
}

namespace {} // namespace

void tst_ShootingInfoReader::readsAppleMakerNoteIdentifiers_data() {
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QString>("burstId");
    QTest::addColumn<QString>("contentId");
    QTest::addColumn<bool>("damaged");
    const QByteArray uuid("9C2DA6C0-53B4-4E6B-9A36-0D3E2A6F1B7E");
    const QByteArray live("6F1C0B2E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");
    const QString burst = QString::fromLatin1(uuid);
    // Entry 0x000b of the note carries the burst identifier and 0x0011 the content identifier, in
    // either byte order, as the rows expect.
    QTest::newRow("big-endian") << appleMakerNote({{0x000b, uuid}}, true) << burst << QString()
                                << false;
    QTest::newRow("little-endian")
        << appleMakerNote({{0x000b, uuid}}, false) << burst << QString() << false;
    // A note that appleMakerNote did not build gives neither identifier and reports no problem.
    QTest::newRow("another maker's note")
        << QByteArray("Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08\0\0", 20) << QString() << QString()
        << false;
    // With the identifier past the note's end nothing is taken and problem is set.
    QTest::newRow("identifier past the note's end")
        << appleMakerNote({{0x000b, uuid}}, true, 4000) << QString() << QString() << true;
    QTest::newRow("live photo's content identifier")
        << appleMakerNote({{0x0011, live}}, true) << QString() << QString::fromLatin1(live)
        << false;
    QTest::newRow("burst and content identifiers")
        << appleMakerNote({{0x000b, uuid}, {0x0011, live}}, false) << burst
        << QString::fromLatin1(live) << false;
    // A content identifier twice a UUID's length is ignored without a problem being reported.
    QTest::newRow("content identifier longer than a UUID")
        << appleMakerNote({{0x0011, live + live}}, true) << QString() << QString() << false;
}

void tst_ShootingInfoReader::readsAppleMakerNoteIdentifiers() {
    QFETCH(QByteArray, note);
    QFETCH(QString, burstId);
    QFETCH(QString, contentId);
    QFETCH(bool, damaged);
    ExifBuilder b;
    b.camera("Apple", "iPhone 15 Pro").taken("2024:05:03 14:07:09", "52");
    // The note goes in as a raw EXIF entry of type 7 whose count is the note's byte length.
    b.raw(ExifBuilder::Exif, 0x927c, 7, quint32(note.size()), note);
    // The data tag names the file, with spaces replaced.
    const ShootingInfo info = readShootingInfo(
        write(QStringLiteral("IMG_%1.jpg").arg(QTest::currentDataTag()).replace(' ', '_'),
              jpegWithExif(smallJpeg(), b.tiff())));
    QCOMPARE(info.burstId, burstId);
    QCOMPARE(info.contentId, contentId);
    QCOMPARE(!info.problem.isEmpty(), damaged);
    QCOMPARE(info.source, TakenSource::DateTimeOriginal); // the rest is still read
}

void tst_ShootingInfoReader::parsesDateTexts_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("subSec");
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QDateTime>("expected");

    const QByteArray d = "2024:05:03 14:07:09";
    QTest::newRow("plain") << d << QByteArray() << QByteArray() << at(QTime(14, 7, 9));
    QTest::newRow("dashes") << QByteArray("2024-05-03 14:07:09") << QByteArray() << QByteArray()
                            << at(QTime(14, 7, 9));
    QTest::newRow("one digit of sub-seconds")
        << d << QByteArray("5") << QByteArray() << at(QTime(14, 7, 9, 500));
    // Only the first three digits count: 123456 becomes 123 ms.
    QTest::newRow("six digits of sub-seconds")
        << d << QByteArray("123456") << QByteArray() << at(QTime(14, 7, 9, 123));
    // Spaces around the digits are dropped and the digits are a fraction of a second: 07 is 0.07
    // s, 70 ms.
    QTest::newRow("padded sub-seconds")
        << d << QByteArray(" 07 ") << QByteArray() << at(QTime(14, 7, 9, 70));
    // Sub-seconds that are no digits are ignored, not the whole date.
    QTest::newRow("sub-seconds not a number")
        << d << QByteArray("ab") << QByteArray() << at(QTime(14, 7, 9));
    QTest::newRow("+09:00") << d << QByteArray() << QByteArray("+09:00")
                            << at(QTime(14, 7, 9), 9 * 3600);
    QTest::newRow("-05:30") << d << QByteArray() << QByteArray("-05:30")
                            << at(QTime(14, 7, 9), -(5 * 3600 + 1800));
    // An hour of one digit does not match the offset form, so the time is local.
    QTest::newRow("offset malformed: local")
        << d << QByteArray() << QByteArray("+9:00") << at(QTime(14, 7, 9));
    // +15:00 lies past 14 hours, so it is refused and the time is local.
    QTest::newRow("offset beyond 14 h: local")
        << d << QByteArray() << QByteArray("+15:00") << at(QTime(14, 7, 9));
    // A zeroed or blank date, a day that does not exist and a date without seconds all give an
    // invalid time.
    QTest::newRow("zeroed clock") << QByteArray("0000:00:00 00:00:00") << QByteArray()
                                  << QByteArray() << QDateTime();
    QTest::newRow("blank") << QByteArray("    :  :     :  :  ") << QByteArray() << QByteArray()
                           << QDateTime();
    QTest::newRow("no such day") << QByteArray("2023:02:29 10:00:00") << QByteArray()
                                 << QByteArray() << QDateTime();
    QTest::newRow("cut short") << QByteArray("2024:05:03 14:07") << QByteArray() << QByteArray()
                               << QDateTime();
}

void tst_ShootingInfoReader::parsesDateTexts() {
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, subSec);
    QFETCH(QByteArray, offset);
    QFETCH(QDateTime, expected);
    const QDateTime t = exifDateTime(date, subSec, offset);
    QCOMPARE(t.isValid(), expected.isValid());
    // For an invalid expectation only the validity is compared.
    if (!expected.isValid())
        return;
    QCOMPARE(t, expected);
    QCOMPARE(t.timeSpec(), expected.timeSpec());
    QCOMPARE(t.offsetFromUtc(), expected.offsetFromUtc());
    QCOMPARE(t.time().msec(), expected.time().msec());
}

void tst_ShootingInfoReader::fallsBackToTheFileTime_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("model");
    // Where the EXIF does not say, the kind's own header may.
    QTest::addColumn<QSize>("pixelSize");

    const QSize size(48, 32);
    // The pixel size comes from the kind's own header where EXIF gives none: JPEG and PNG give 48
    // × 32, HEIC 64 × 64, WebP and BMP give none.
    QTest::newRow("jpeg without EXIF") << "a.jpg" << smallJpeg() << "" << size;
    QTest::newRow("png without eXIf") << "b.png" << qtEncoded(smallPicture(), "png") << "" << size;
    QTest::newRow("webp without EXIF")
        << "c.webp" << qtEncoded(smallPicture(), "webp") << "" << QSize();
    QTest::newRow("heic without Exif item")
        << "d.heic" << heifWithExif(quadrants(64, 64), heif_compression_HEVC, {}) << ""
        << QSize(64, 64);
    QTest::newRow("bmp") << "e.bmp" << qtEncoded(smallPicture(), "bmp") << "" << QSize();
    // An empty file is no error: it takes the file time and reports no problem.
    QTest::newRow("empty file") << "f.jpg" << QByteArray() << "" << QSize();
    ExifBuilder zeroed;
    zeroed.camera("Velkar", "Unset Clock").taken("0000:00:00 00:00:00");
    // The model is still read while the zeroed date falls back to the file time.
    QTest::newRow("camera clock never set")
        << "g.jpg" << jpegWithExif(smallJpeg(), zeroed.tiff()) << "Unset Clock" << size;
}

void tst_ShootingInfoReader::fallsBackToTheFileTime() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, model);
    QFETCH(QSize, pixelSize);
    // Only the HEIC row can lack bytes, when no HEVC encoder exists.
    if (name.endsWith(QLatin1String(".heic")) && bytes.isEmpty())
        QSKIP("libheif has no HEVC encoder on this machine");
    const ShootingInfo info = readShootingInfo(write(name, bytes));
    QCOMPARE(info.source, TakenSource::FileModified);
    // hasExifDate must be false once the file time stands in.
    QVERIFY(!info.hasExifDate());
    QCOMPARE(info.taken, FileTime);
    QVERIFY(!info.hasOffset);
    QCOMPARE(info.model, model);
    QCOMPARE(info.pixelSize, pixelSize);
    QCOMPARE(info.problem, QString());
}

void tst_ShootingInfoReader::damagedFilesEndInTheirFileTime_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TakenSource>("source");
    QTest::addColumn<QString>("model");

    const TakenSource fileTime = TakenSource::FileModified;
    const QByteArray tiff = cameraExif().tiff();
    const QByteArray jpeg = jpegWithExif(smallJpeg(), tiff);
    // The EXIF directory starts after the first: cut inside it.
    QTest::newRow("jpeg cut inside its EXIF")
        << "a.jpg" << jpeg.left(4 + 2 + 6 + 60) << fileTime << "";
    ExifBuilder past = cameraExif();
    // The EXIF directory lies far past the file; the first directory with the camera is still
    // read, so the model is.
    past.exifOffset = 0xfffffff0u;
    QTest::newRow("EXIF directory past the end")
        << "b.jpg" << jpegWithExif(smallJpeg(), past.tiff()) << fileTime << "Test One";
    ExifBuilder huge = cameraExif();
    // A first directory claiming 65535 entries is not read at all, so even the model is lost.
    huge.firstCount = 0xffff;
    QTest::newRow("directory of 65535 entries")
        << "c.jpg" << jpegWithExif(smallJpeg(), huge.tiff()) << fileTime << "";
    ExifBuilder longText;
    // A date entry of 0xffffffff characters cannot be read.
    longText.raw(ExifBuilder::Exif, 0x9003, ExifBuilder::Ascii, 0xffffffffu, "2024:05:03 14:07:09");
    QTest::newRow("date of 4 GB") << "d.tif" << longText.tiff() << fileTime << "";
    ExifBuilder farValue;
    farValue.raw(ExifBuilder::Exif, 0x9003, ExifBuilder::Ascii, 20,
                 QByteArray("\xf0\xff\xff\x7f", 4));
    QTest::newRow("date past the end") << "e.tif" << farValue.tiff() << fileTime << "";
    const QByteArray png = qtEncoded(smallPicture(), "png");
    // A 2 GiB tEXt chunk ahead of eXIf keeps the EXIF out of reach.
    QTest::newRow("png chunk of 2 GB")
        << "f.png"
        << pngWithChunk(png, pngChunk("tEXt", "a\0b", 0x80000000u) + pngChunk("eXIf", tiff), false)
        << fileTime << "";
    QTest::newRow("png chunk past the end")
        << "g.png" << pngWithChunk(png, pngChunk("tEXt", "a\0b", 0x10000000u), false) << fileTime
        << "";
    // What the chunk holds is read, and the damage told.
    QTest::newRow("webp EXIF chunk longer than the file")
        << "h.webp"
        << webpWithExif(qtEncoded(smallPicture(), "webp"), QSize(48, 32), tiff, 0x7ffffff0u)
        << TakenSource::DateTimeOriginal << "Test One";
    // A moov box of junk bytes holds none of the boxes cr3With writes.
    QTest::newRow("cr3 without Canon's box")
        << "i.cr3" << isoBox("ftyp", QByteArray("crx \0\0\0\1", 8)) + isoBox("moov", "junk")
        << fileTime << "";
    // Size field 1 followed by an all-ones 64-bit size: a box longer than any file.
    QByteArray largeBox = isoBox("ftyp", QByteArray("crx \0\0\0\1", 8)) +
                          QByteArray("\0\0\0\1moov\xff\xff\xff\xff\xff\xff\xff\xff", 16);
    QTest::newRow("cr3 box of 2^64 bytes") << "j.cr3" << largeBox << fileTime << "";
    // An ftyp box followed by bytes that form no boxes.
    QTest::newRow("heic of garbage")
        << "k.heic"
        << isoBox("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16)) + QByteArray(64, '\xee')
        << fileTime << "";
    QByteArray heic = heifWithExif(smallPicture(), heif_compression_HEVC, tiff);
    // Where iloc is not found indexOf gives -1 and the file stays unchanged; empty bytes skip the
    // row later.
    const qsizetype iloc = heic.indexOf("iloc");
    if (iloc > 0) // offsets and lengths of no bytes: an Exif item of length 0
        heic[iloc + 8] = '\0';
    QTest::newRow("heic locating its Exif item nowhere") << "l.heic" << heic << fileTime << "";
    QTest::newRow("raf pointing past the end")
        << "m.raf" << rafWith(jpeg, 0x7fffffffu) << fileTime << "";
}

void tst_ShootingInfoReader::damagedFilesEndInTheirFileTime() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(TakenSource, source);
    QFETCH(QString, model);
    if (bytes.isEmpty())
        QSKIP("libheif has no encoder for this kind on this machine");
    const ShootingInfo info = readShootingInfo(write(name, bytes));
    QCOMPARE(info.source, source);
    // Only the rows that fell back compare the file time; the WebP row keeps its EXIF date.
    if (source == TakenSource::FileModified)
        QCOMPARE(info.taken, FileTime);
    QCOMPARE(info.model, model);
    QVERIFY2(!info.problem.isEmpty(), "the damage is told");
}

void tst_ShootingInfoReader::readsOnlyWhatItNeeds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    // Each file holds megabytes that do not lead to its EXIF.
    const QByteArray tiff = cameraExif().tiff();
    // 2 << 20 bytes is 2 MiB.
    const QByteArray data(2 << 20, '\x5a');
    QTest::newRow("jpeg") << "a.jpg" << jpegWithExif(smallJpeg(), tiff) + data;
    QByteArray chunks;
    // 256 IDAT chunks of 8192 bytes, 2 MiB, lie ahead of the eXIf chunk.
    for (int i = 0; i < 256; ++i)
        chunks += pngChunk("IDAT", data.left(8192));
    QTest::newRow("png, eXIf after 2 MB of chunks")
        << "b.png"
        << pngWithChunk(qtEncoded(smallPicture(), "png"), chunks + pngChunk("eXIf", tiff), true);
    // A JUNK chunk holding the 2 MiB comes before the EXIF that webpWithExif adds.
    QTest::newRow("webp, EXIF after 2 MB")
        << "c.webp"
        << webpWithExif(qtEncoded(smallPicture(), "webp") + "JUNK" + QByteArray("\0\0\x20\0", 4) +
                            data,
                        QSize(48, 32), tiff);
    ExifBuilder scanned = cameraExif();
    scanned.padding = data;
    QTest::newRow("tiff, directories after 2 MB") << "d.tif" << scanned.tiff();
    const ExifBuilder canon = cameraExif();
    // The 2 MiB mdat lies ahead of cr3With's output from byte 24 on, which holds the directories.
    QTest::newRow("cr3, picture data before its boxes")
        << "e.cr3"
        << isoBox("ftyp", QByteArray("crx \0\0\0\1", 8)) + isoBox("mdat", data) +
               cr3With(canon.firstOnly(), canon.exifOnly()).mid(24);
    // Noise does not compress, so a 640 × 640 HEIC stays large enough for the size check below.
    QTest::newRow("heic") << "f.heic" << heifWithExif(noise(640), heif_compression_HEVC, tiff);
}

void tst_ShootingInfoReader::readsOnlyWhatItNeeds() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    if (bytes.isEmpty())
        QSKIP("libheif has no encoder for this kind on this machine");
    const QString path = write(name, bytes);
    // The counter starts after the file is written, so only the reading is counted.
    const CountingPictureReader counting;
    const ShootingInfo info = readShootingInfo(path);
    QCOMPARE(info.source, TakenSource::DateTimeOriginal);
    // The file must exceed 256 KiB, four times the reading limit, or the limit would prove
    // nothing.
    QVERIFY2(bytes.size() > 256 * 1024, qPrintable(QString::number(bytes.size())));
    QVERIFY2(counting.bytesRead() <= 64 * 1024, qPrintable(QString::number(counting.bytesRead())));
}

void tst_ShootingInfoReader::refusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("name");
    // Each name ends in .jpg, so the refusal cannot come from the extension.
    QTest::newRow("FIFO named like a photo") << "fifo.jpg";
    QTest::newRow("device named like a photo") << "zero.jpg";
    QTest::newRow("folder named like a photo") << "folder.jpg";
    QTest::newRow("missing file") << "missing.jpg";
}

void tst_ShootingInfoReader::refusesWhatIsNoRegularFile() {
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    // The FIFO is made with mkfifo and no process ever writes to it.
    if (name.startsWith(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (name.startsWith(QLatin1String("zero")))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (name.startsWith(QLatin1String("folder")))
        makeDir(path);
    // A FIFO without a writer would block an ordinary open for good.
    QVERIFY_THROWS_EXCEPTION(IOError, readShootingInfo(path));
}

QTEST_GUILESS_MAIN(tst_ShootingInfoReader)
#include "tst_ShootingInfoReader.moc"
