// Which files are pictures, which are camera RAW files (the ones a JPEG of
// the same name pairs with), which are videos, and which are none of them:
// by extension alone.

#include "util/PictureKind.h"

#include <QTest>

using namespace velkar;

// QTest stores each data cell in a QVariant, so both enums must be declared as metatypes before
// addColumn can take them as column types.
Q_DECLARE_METATYPE(PictureKind)
Q_DECLARE_METATYPE(PictureRole)

class TestPictureKind : public QObject {
    Q_OBJECT
private slots:
    void kindAndRole_data();
    void kindAndRole();
};

void TestPictureKind::kindAndRole_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<PictureKind>("kind");
    QTest::addColumn<PictureRole>("role");
    // Extensions match in any letter case, as this row and the m2Ts row show.
    QTest::newRow("JPEG, any letter case")
        << "/p/IMG_1.JpEg" << PictureKind::Jpeg << PictureRole::Picture;
    QTest::newRow("phone photo") << "/p/IMG_2.HEIC" << PictureKind::Heif << PictureRole::Picture;
    QTest::newRow("TIFF's short extension")
        << "/p/scan.tif" << PictureKind::Tiff << PictureRole::Picture;
    // RAW files get a role of their own, apart from Picture, while JPEG, HEIF and TIFF all share
    // the Picture role.
    QTest::newRow("camera RAW") << "/p/DSC_3.nef" << PictureKind::Raw << PictureRole::Raw;
    QTest::newRow("DNG") << "/p/x.DNG" << PictureKind::Raw << PictureRole::Raw;
    QTest::newRow("phone clip") << "/p/IMG_4.MOV" << PictureKind::Video << PictureRole::Video;
    QTest::newRow("camcorder stream, any letter case")
        << "/p/00001.m2Ts" << PictureKind::Video << PictureRole::Video;
    QTest::newRow("WebM") << "/p/screen.webm" << PictureKind::Video << PictureRole::Video;
    // A file that is neither a picture nor a video gets kind None and role Other. That includes a
    // sidecar that sits next to a RAW file under the same base name.
    QTest::newRow("sound alone") << "/p/memo.mp3" << PictureKind::None << PictureRole::Other;
    QTest::newRow("sidecar") << "/p/DSC_3.xmp" << PictureKind::None << PictureRole::Other;
    // Only the text after the last dot decides, so an earlier picture extension in the name is
    // ignored.
    QTest::newRow("only the last extension counts")
        << "/p/a.heic.txt" << PictureKind::None << PictureRole::Other;
    // A dot in a folder name does not count. The last path component here has no extension, so the
    // file is Other.
    QTest::newRow("a folder named like a picture, a file without extension")
        << "/p/x.jpg/readme" << PictureKind::None << PictureRole::Other;
}

// Each row checks both functions on the same path, and every row pairs them alike: Raw with Raw,
// Video with Video, None with Other.
void TestPictureKind::kindAndRole() {
    QFETCH(QString, path);
    QFETCH(PictureKind, kind);
    QFETCH(PictureRole, role);
    QCOMPARE(pictureKindOf(path), kind);
    QCOMPARE(pictureRoleOf(path), role);
}

QTEST_GUILESS_MAIN(TestPictureKind)
#include "tst_PictureKind.moc"
