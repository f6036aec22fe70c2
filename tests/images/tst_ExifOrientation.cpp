/*
 * Checks that the EXIF orientation (1 to 8) is read from a JPEG's bytes and that PictureLoader
 * turns every orientation into an upright picture, in its reported size before decoding and in its
 * decoded pixels, at each fixed scale and at fit-to-window. storedJpeg encodes a 64x32 picture of
 * four coloured quarters as a camera in each orientation would store it; JpegFixtures helpers then
 * add the EXIF block and any segments ahead of it. The decoded image is sampled at each quarter's
 * centre. Damaged, cut or misplaced EXIF data must read as 1, upright. init makes a fresh
 * temporary folder for each test row.
 */
#include "images/ExifOrientation.h"
#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

// The upright picture: 64 x 32, a colour per quarter, in blocks large
// enough to survive compression and reduction to an eighth.
constexpr int UprightWidth = 64;
// Quarters is indexed [row][column]; uprightPixel picks it by which half each coordinate falls in,
// e.g. (40, 10) gives the top right, green.
constexpr int UprightHeight = 32;
const QRgb Quarters[2][2] = {{qRgb(220, 20, 20), qRgb(20, 200, 20)},   // top: left, right
                             {qRgb(20, 20, 220), qRgb(230, 230, 30)}}; // bottom

QRgb uprightPixel(int x, int y) {
    return Quarters[y < UprightHeight / 2 ? 0 : 1][x < UprightWidth / 2 ? 0 : 1];
}

// Where stored pixel (column c, row r) lies in the upright picture, as the
// EXIF standard words each value: "the 0th row is the visual top/bottom/
// left/right, the 0th column the visual left/right/top/bottom".
QPoint uprightPoint(int orientation, int c, int r) {
    // Example, orientation 6: the stored picture is 32 wide and 64 high, and its row 0, columns 0
    // to 31, lands on upright (63, 0) down to (63, 31), the right edge from the top, as the EXIF
    // wording for 6 says.
    const int w = UprightWidth, h = UprightHeight;
    switch (orientation) {
    case 2:
        return {w - 1 - c, r};
    case 3:
        return {w - 1 - c, h - 1 - r};
    case 4:
        return {c, h - 1 - r};
    case 5:
        return {r, c};
    case 6:
        return {w - 1 - r, c};
    case 7:
        return {w - 1 - r, h - 1 - c};
    case 8:
        return {r, h - 1 - c};
    default:
        return {c, r};
    }
}

// The file a camera held sideways or mirrored would write.
QByteArray storedJpeg(int orientation) {
    // Orientations 5 to 8 swap the axes, so their stored picture is 32x64 instead of 64x32.
    const bool sideways = orientation >= 5;
    const int w = sideways ? UprightHeight : UprightWidth;
    const int h = sideways ? UprightWidth : UprightHeight;
    const JpegSample sample = [orientation](int c, int r, int channel) {
        const QPoint p = uprightPoint(orientation, c, r);
        const QRgb rgb = uprightPixel(p.x(), p.y());
        return uchar(channel == 0 ? qRed(rgb) : channel == 1 ? qGreen(rgb) : qBlue(rgb));
    };
    return encodeJpeg(w, h, 95, false, JpegKind::Colour, sample);
}

bool near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 &&
           qAbs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

class TestExifOrientation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void picturesComeOutUpright_data();
    void picturesComeOutUpright();
    void damagedExifMeansUpright_data();
    void damagedExifMeansUpright();

private:
    // The path lies in the folder init made, so each row's p.jpg is written afresh.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    test::ManualClock m_clock;
};

void TestExifOrientation::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestExifOrientation::picturesComeOutUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bigEndian");
    // Segments that come before the EXIF block, as editors write them.
    QTest::addColumn<QByteArray>("leading");
    const char* names[] = {"",
                           "1 upright",
                           "2 mirrored",
                           "3 upside down",
                           "4 mirrored upside down",
                           "5 mirrored, quarter turn",
                           "6 quarter turn clockwise",
                           "7 mirrored, quarter turn other way",
                           "8 quarter turn anticlockwise"};
    // names[0] is never used; it keeps each name's index equal to its orientation.
    for (int o = 1; o <= 8; ++o)
        QTest::newRow(names[o]) << o << true << QByteArray();
    // Little-endian rows check the byte order is honoured, with 5 and 6 as orientations that swap
    // width and height.
    QTest::newRow("6, little-endian EXIF") << 6 << false << QByteArray();
    QTest::newRow("5, little-endian EXIF") << 5 << false << QByteArray();
    const QByteArray comment = jpegSegment(0xfe, "Edited with an editor");
    QTest::newRow("6 after a comment") << 6 << true << comment;
    QTest::newRow("8 after a comment, little-endian") << 8 << false << comment;
    QTest::newRow("3 after an empty comment") << 3 << true << jpegSegment(0xfe, {});
    // The APP1 here holds XMP, not EXIF, so the reader must look past an APP1 by its content; the
    // explicit lengths keep the embedded zero bytes.
    QTest::newRow("6 after JFIF, XMP in APP1, a comment and APP13")
        << 6 << true
        << jpegSegment(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
               jpegSegment(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34)) + comment +
               jpegSegment(0xed, "Photoshop 3.0");
    // The two 0xff bytes are fill before the next marker, which the segment walk must skip.
    QTest::newRow("7 after a comment and fill bytes")
        << 7 << true << comment + QByteArray("\xff\xff", 2);
}

void TestExifOrientation::picturesComeOutUpright() {
    QFETCH(int, orientation);
    QFETCH(bool, bigEndian);
    QFETCH(QByteArray, leading);
    const QByteArray file = withLeadingSegments(
        withExifOrientation(storedJpeg(orientation), orientation, bigEndian), leading);
    // The raw reader is checked first, before any loading, so a failure points at the EXIF parse
    // itself.
    QCOMPARE(exifOrientation(file), orientation);
    QVERIFY(writeFile(path("p.jpg"), file));

    // Every fixed scale and fit to a 32x32 area: the size is upright before
    // decoding, and so is the decoded picture.
    for (quint8 scale = 0; scale <= FitToWindowScale; ++scale) {
        PictureLoader loader;
        PictureSettings s;
        s.scale = scale;
        QVERIFY(loader.loadPicture(path("p.jpg"), s, QSize(32, 32)));
        // Scale n halves the size n times; fit-to-window into 32x32 halves the upright 64x32 once
        // to 32x16, for every orientation, since the fit is worked out on the upright size.
        const int shift = scale == FitToWindowScale ? 1 : scale;
        const QSize upright(UprightWidth >> shift, UprightHeight >> shift);
        QCOMPARE(loader.picture().size(), upright);
        JpegProgress progress(m_clock, {});
        QVERIFY(loader.picture().decode(progress).ok);
        const QImage image = loader.picture().image();
        QCOMPARE(image.size(), upright);
        for (int qy = 0; qy < 2; ++qy) {
            for (int qx = 0; qx < 2; ++qx) {
                // Quarter centres: at scale 0 they are (16,8), (48,8), (16,24), (48,24); at scale
                // 3 (8x4) they are (2,1), (6,1), (2,3), (6,3).
                const QPoint centre((2 * qx + 1) * upright.width() / 4,
                                    (2 * qy + 1) * upright.height() / 4);
                QVERIFY2(near(image.pixel(centre), Quarters[qy][qx]),
                         qPrintable(
                             QStringLiteral("scale %1, quarter %2,%3").arg(scale).arg(qx).arg(qy)));
            }
        }
    }
}

void TestExifOrientation::damagedExifMeansUpright_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray plain = storedJpeg(1);
    // The damaged rows start from a file tagged 6, so a parser that ignored the damage would
    // return 6, not 1.
    const QByteArray tagged = withExifOrientation(plain, 6);
    QTest::newRow("no EXIF") << plain;
    QTest::newRow("value out of range") << withExifOrientation(plain, 9);
    QTest::newRow("value 0") << withExifOrientation(plain, 0);
    QByteArray badOrder = tagged;
    badOrder[12] = 'X'; // "MM" becomes "XM"
    QTest::newRow("unknown byte order") << badOrder;
    QByteArray badOffset = tagged;
    // Bytes 16 to 19 hold the directory offset, big-endian, after the byte order and the 42; 0x7f
    // in the lowest byte moves it past the block.
    badOffset[19] = char(0x7f); // the directory far beyond the block
    QTest::newRow("directory outside the block") << badOffset;
    QByteArray shortBlock = tagged;
    shortBlock[4] = 0;
    // Bytes 4 and 5 are the APP1 length, big-endian, here 10.
    shortBlock[5] = 10; // the block claims fewer bytes than its directory needs
    QTest::newRow("block cut short") << shortBlock;
    QByteArray noHeader = tagged;
    // Bytes 6 to 9 held the EXIF header's name.
    noHeader.replace(6, 4, "Exig");
    QTest::newRow("not an EXIF block") << noHeader;
    // A forged length before the EXIF block ends the walk: nothing past
    // the data is read (the sanitizer watches), and no guess is made.
    QByteArray forgedComment = jpegSegment(0xfe, "comment");
    // A length of 0xffff runs the comment past the end of the file.
    forgedComment[2] = char(0xff);
    forgedComment[3] = char(0xff);
    QTest::newRow("comment claims more than the file")
        << withLeadingSegments(tagged, forgedComment);
    forgedComment[2] = 0;
    // A length of 1 is less than the two length bytes themselves.
    forgedComment[3] = 1;
    QTest::newRow("comment claims less than its length bytes")
        << withLeadingSegments(tagged, forgedComment);
    QTest::newRow("garbage before the EXIF block") << withLeadingSegments(tagged, "garbage");
    // The plain picture loses its end marker, the EXIF APP1 follows without its own start marker,
    // and an end marker closes the file: EXIF after the scan data must not count.
    QTest::newRow("EXIF block after the picture data")
        << plain.left(plain.size() - 2) + withExifOrientation(QByteArray("\xff\xd8", 2), 6).mid(2) +
               QByteArray("\xff\xd9", 2);
}

void TestExifOrientation::damagedExifMeansUpright() {
    QFETCH(QByteArray, file);
    QCOMPARE(exifOrientation(file), 1);
    // The first 40 bytes alone, and an empty array, must also read as upright without reading past
    // the data.
    QCOMPARE(exifOrientation(file.left(40)), 1);
    QCOMPARE(exifOrientation(QByteArray()), 1);
}

QTEST_GUILESS_MAIN(TestExifOrientation)
#include "tst_ExifOrientation.moc"
