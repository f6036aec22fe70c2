// The shooting information over the picture: the rows for pictures of
// three kinds with known values and for one without EXIF, the status bar's
// date, and the panel that stays on from picture to picture until it is
// turned off.

#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "app/ShootingInfoPresenter.h"
#include "app/ShootingInfoText.h"
#include "core/JobModel.h"
#include "images/ShootingInfoReader.h"
#include "support/ExifFixtures.h"
#include "support/FileFixtures.h"
#include "support/JpegFixtures.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

using Rows = QList<ShootingInfoRow>;
Q_DECLARE_METATYPE(Rows)

namespace {

// Every row's label and value as "label: value", to compare in one go.
QStringList textOf(const Rows& rows) {
    QStringList out;
    for (const ShootingInfoRow& row : rows)
        out.append(row.label + QStringLiteral(": ") + row.value);
    return out;
}

// One builder for the JPEG, the CR3 and panelStaysOnUntilTurnedOff. Its values produce the nine
// rows in common listed in rowsForEachKind_data.
ExifBuilder fullExif(const QByteArray& make, const QByteArray& model) {
    using B = ExifBuilder;
    ExifBuilder b;
    // taken gets the date, sub-seconds and offset. The row shows them as 2024/05/03 14:07:09.25
    // +09:00, with the date's colons turned into slashes.
    b.camera(make, model).taken("2024:05:03 14:07:09", "25", "+09:00");
    b.rational(B::Exif, 0x829a, 1, 250).rational(B::Exif, 0x829d, 28, 10);
    b.shortValue(B::Exif, 0x8827, 400).rational(B::Exif, 0x920a, 50, 1);
    b.shortValue(B::Exif, 0xa405, 75).shortValue(B::Exif, 0x9209, 0x10);
    b.ascii(B::Exif, 0xa434, "RF50mm F1.8 STM");
    b.longValue(B::Exif, 0xa002, 6000).longValue(B::Exif, 0xa003, 4000);
    return b;
}

// Every file written by write() gets this modification time. When a file has no date taken, rows
// and the status bar show it as 2021/02/03 04:05:06.
const QDateTime FileTime(QDate(2021, 2, 3), QTime(4, 5, 6), Qt::LocalTime);

} // namespace

class tst_ShootingInfoPanel : public QObject {
    Q_OBJECT

private:
    // A member, so the paths made in a _data function stay valid when its test function runs.
    QTemporaryDir m_dir;

    // Writes the bytes under the temporary folder, stamps them with FileTime, and returns the full
    // path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        makeFile(path, bytes, FileTime);
        return path;
    }

private slots:
    void rowsForEachKind_data();
    void rowsForEachKind();
    void correctionAndStatusBarDate();
    void panelStaysOnUntilTurnedOff();
};

// The size row is always the byte count in the locale's SI format with one decimal. Kind comes
// after it, then companions when there are any.
void tst_ShootingInfoPanel::rowsForEachKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("companions");
    QTest::addColumn<QStringList>("expected");

    const QByteArray jpeg = encodeJpeg(48, 32, 80);
    const QByteArray canon = fullExif("Canon", "Canon EOS R6").tiff();
    // Shared by the JPEG and CR3 rows, between the file name row and the size row.
    const QStringList common{"撮影日時: 2024/05/03 14:07:09.25 +09:00",
                             "カメラ: Canon EOS R6",
                             "レンズ: RF50mm F1.8 STM",
                             "露出時間: 1/250 秒",
                             "F値: f/2.8",
                             "ISO感度: ISO 400",
                             "焦点距離: 50 mm (35mm換算 75 mm)",
                             "フラッシュ: 発光なし",
                             "画素数: 6000 × 4000"};
    const QByteArray jpegBytes = jpegWithExif(jpeg, canon);
    // Only this row has a companion; it is listed by file name under its own label, after the
    // kind.
    QTest::newRow("jpeg with its RAW")
        << "IMG_0001.JPG" << jpegBytes << QStringList{m_dir.filePath("IMG_0001.CR3")}
        << QStringList{"ファイル: IMG_0001.JPG"} + common +
               QStringList{"ファイルサイズ: " + QLocale().formattedDataSize(
                                                    jpegBytes.size(), 1, QLocale::DataSizeSIFormat),
                           "種類: JPG", "一緒に動くファイル: IMG_0001.CR3"};

    ExifBuilder apple;
    // An empty sub-second string leaves the time without a fraction, as in 06:30:00 -05:00.
    apple.camera("Apple", "iPhone 15 Pro").taken("2024:05:03 06:30:00", "", "-05:00");
    apple.rational(ExifBuilder::Exif, 0x829a, 1, 30).shortValue(ExifBuilder::Exif, 0x9209, 0x19);
    apple.rational(ExifBuilder::Exif, 0x829d, 178, 100);
    apple.longValue(ExifBuilder::Exif, 0xa002, 4032).longValue(ExifBuilder::Exif, 0xa003, 3024);
    // No lens, ISO, focal length or focal-length equivalent is set, so those rows are absent
    // rather than shown empty.
    const QByteArray heic = heifWithExif(quadrants(48, 32), heif_compression_HEVC, apple.tiff());
    QTest::newRow("heic from a phone")
        << "IMG_0002.HEIC" << heic << QStringList{}
        << QStringList{"ファイル: IMG_0002.HEIC",
                       "撮影日時: 2024/05/03 06:30:00 -05:00",
                       "カメラ: iPhone 15 Pro",
                       "露出時間: 1/30 秒",
                       "F値: f/1.78",
                       "フラッシュ: 発光",
                       "画素数: 4032 × 3024",
                       "ファイルサイズ: " +
                           QLocale().formattedDataSize(heic.size(), 1, QLocale::DataSizeSIFormat),
                       "種類: HEIC"};

    const ExifBuilder raw = fullExif("Canon", "Canon EOS R6");
    // The CR3 carries the same builder's data split into firstOnly and exifOnly, and must give the
    // same common rows as the JPEG.
    const QByteArray cr3 = cr3With(raw.firstOnly(), raw.exifOnly());
    QTest::newRow("raw") << "IMG_0003.CR3" << cr3 << QStringList{}
                         << QStringList{"ファイル: IMG_0003.CR3"} + common +
                                QStringList{"ファイルサイズ: " +
                                                QLocale().formattedDataSize(
                                                    cr3.size(), 1, QLocale::DataSizeSIFormat),
                                            "種類: CR3"};

    // Without EXIF, the date row falls back to the modification time and says so, and only pixel
    // count, size and kind follow.
    QTest::newRow("png without EXIF: its file time, said so")
        << "shot.png" << qtEncoded(quadrants(48, 32), "png") << QStringList{}
        << QStringList{"ファイル: shot.png", "撮影日時: 記録なし (更新日時 2021/02/03 04:05:06)",
                       "画素数: 48 × 32", "ファイルサイズ: 必要", "種類: PNG"};
}

void tst_ShootingInfoPanel::rowsForEachKind() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, companions);
    QFETCH(QStringList, expected);
    const QString path = write(name, bytes);
    // Read back from disk, so the rows come from the written bytes and FileTime.
    const ShootingInfo info = readShootingInfo(path);
    QStringList rows = textOf(shootingInfoRows(JobEntry{path, {}, companions}, &info));
    // The PNG's size is whatever Qt's encoder made.
    for (QString& row : expected) {
        if (row == QStringLiteral("ファイルサイズ: 必要"))
            row = QStringLiteral("ファイルサイズ: ") +
                  QLocale().formattedDataSize(bytes.size(), 1, QLocale::DataSizeSIFormat);
    }
    QCOMPARE(rows, expected);
}

// A correction of 3600 seconds moves 23:30:00 across midnight to 2024/05/04 00:30:00, both in the
// status bar text and in the date row, where it shows as +1:00:00.
void tst_ShootingInfoPanel::correctionAndStatusBarDate() {
    ExifBuilder b;
    b.camera("Velkar", "One").taken("2024:05:03 23:30:00");
    const QString path =
        write(QStringLiteral("late.jpg"), jpegWithExif(encodeJpeg(48, 32), b.tiff()));
    const ShootingInfo info = readShootingInfo(path);
    const JobEntry corrected{path, {}, {}, 3600};
    QCOMPARE(takenText(corrected, &info), QStringLiteral("撮影 2024/05/04 00:30:00"));
    // Row 1 is the date, right after the file name row.
    QCOMPARE(textOf(shootingInfoRows(corrected, &info)).at(1),
             QStringLiteral("撮影日時: 2024/05/04 00:30:00 (補正 +1:00:00)"));
    // A file without a date taken is not the camera's time: no correction.
    const QString plain = write(QStringLiteral("plain.png"), qtEncoded(quadrants(8, 8), "png"));
    const ShootingInfo none = readShootingInfo(plain);
    // The PNG's text uses the 更新 prefix and its unshifted modification time.
    QCOMPARE(takenText(JobEntry{plain, {}, {}, 3600}, &none),
             QStringLiteral("更新 2021/02/03 04:05:06"));
    // Without shooting info the status bar text is empty.
    QCOMPARE(takenText(JobEntry{plain}, nullptr), QString());
}

// refresh reads the current file's info. The date label gets its date whether the action is
// checked or not, and the area gets rows only while the action is checked.
void tst_ShootingInfoPanel::panelStaysOnUntilTurnedOff() {
    const QString a =
        write(QStringLiteral("a.jpg"),
              jpegWithExif(encodeJpeg(48, 32), fullExif("Canon", "Canon EOS R6").tiff()));
    const QString b = write(QStringLiteral("b.png"), qtEncoded(quadrants(8, 8), "png"));
    JobModel job;
    job.setEntries({JobEntry{a}, JobEntry{b}}, 0);
    ShootingInfoCache infos;
    PictureArea area;
    area.resize(800, 600);
    QLabel date;
    QAction toggle;
    toggle.setCheckable(true);
    ShootingInfoPresenter presenter(job, infos, &area, &date, &toggle);

    // The results may arrive after refresh returns, hence QTRY for the label.
    presenter.refresh();
    // The date in the status bar, with the panel off.
    QTRY_COMPARE(date.text(), QStringLiteral("撮影 2024/05/03 14:07:09"));
    QVERIFY(area.shootingInfo().isEmpty());

    // Checking the action fills the area at once from what was already read, with no refresh. Row
    // 2 is the camera, after the file and date rows.
    toggle.setChecked(true);
    QCOMPARE(textOf(area.shootingInfo()).at(2), QStringLiteral("カメラ: Canon EOS R6"));
    // After the current file changes, refresh is called again; the panel stays on for b.png, which
    // has no date taken.
    job.setCurrentIndex(1);
    presenter.refresh();
    QTRY_COMPARE(textOf(area.shootingInfo()).at(0), QStringLiteral("ファイル: b.png"));
    QVERIFY(date.text().startsWith(QStringLiteral("更新 ")));

    // Unchecking clears the area at once.
    toggle.setChecked(false);
    QVERIFY(area.shootingInfo().isEmpty());
    // With no entries and current index -1, the label empties without a refresh.
    job.setEntries({}, -1);
    QVERIFY(date.text().isEmpty());
}

QTEST_MAIN(tst_ShootingInfoPanel)
#include "tst_ShootingInfoPanel.moc"
