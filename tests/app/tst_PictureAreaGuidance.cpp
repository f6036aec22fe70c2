// What the picture area tells a new user: the hint of the empty area, the
// note that confirms a key, the scale a first start and a scale change show,
// and the stand-in while a picture is read and decoded.

#include "app/MainWindow.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "core/JobModel.h"
#include "dialogs/BehaviourDialog.h"
#include "dialogs/DestinationDialog.h"
#include "support/ExifThumbnailFixture.h"
#include "support/JpegFixtures.h"
#include "support/PictureFixtures.h"
#include "support_PictureArea.h"
#include "support_window.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velkar;
using namespace velkar::test;

namespace {

// Encodes a one-colour JPEG at quality 90. The callback ignores its first two arguments and picks
// the red, green or blue part of `colour` by the component number `c` (0, 1, then anything else),
// so every position gets the same value.
QByteArray solidJpeg(int width, int height, QRgb colour) {
    return encodeJpeg(width, height, 90, false, JpegKind::Colour, [colour](int, int, int c) {
        return uchar(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    });
}

// True only when each of red, green and blue differs by less than `tolerance`; alpha is not
// compared. The default of 24 allows for JPEG loss. For example, (20, 40, 220) against (30, 60,
// 200) differs by 10, 20 and 20, so it counts as near.
bool near(QRgb a, QRgb b, int tolerance = 24) {
    return qAbs(qRed(a) - qRed(b)) < tolerance && qAbs(qGreen(a) - qGreen(b)) < tolerance &&
           qAbs(qBlue(a) - qBlue(b)) < tolerance;
}

// These two share nearly the same red, but their green and blue differ by 160 each, far beyond any
// tolerance used here, so `near` can always tell them apart.
const QRgb Blue = qRgb(20, 40, 220);
const QRgb Green = qRgb(30, 200, 60);

} // namespace

class TestPictureAreaGuidance : public PictureAreaTestBase {
    Q_OBJECT
private slots:
    void hintNamesTheOpenCommandUntilThereIsAPicture();
    void hintButtonOpensTheDestinationDialog();
    void confirmationText_data();
    void confirmationText();
    void assignmentIsConfirmedOverThePicture_data();
    void assignmentIsConfirmedOverThePicture();
    void scaleOfTheSettingsFile_data();
    void scaleOfTheSettingsFile();
    void scaleChangeShowsTheCurrentPictureAtOnce();
    void waitShowsTheEmbeddedThumbnailAndTheName_data();
    void waitShowsTheEmbeddedThumbnailAndTheName();
    void waitWithoutThumbnailDimsThePreviousPicture();
};

// The hint is read from the open action at each call, not copied once. So a later change to the
// action's text or shortcut shows up, with the mnemonic and the trailing dots dropped. With no
// shortcut, only the quoted name is shown, followed by " で".
void TestPictureAreaGuidance::hintNamesTheOpenCommandUntilThereIsAPicture() {
    makeArea();
    QVERIFY(m_area->isHintShown());
    QAction open(QStringLiteral("ﾌｧｲﾙ選択(&F)..."));
    open.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_area->setOpenAction(&open);
    QVERIFY2(m_area->hintText().contains(QStringLiteral("「ﾌｧｲﾙ選択」(Ctrl+O)")),
             qPrintable(m_area->hintText()));
    QVERIFY(m_area->hintText().contains(QStringLiteral("ドロップ")));
    QVERIFY(m_area->hintText().contains(QStringLiteral("送り先")));
    // The command as it is now, whoever changed it.
    open.setText(QStringLiteral("ﾌｧｲﾙを開く(&O)..."));
    open.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QVERIFY2(m_area->hintText().contains(QStringLiteral("「ﾌｧｲﾙを開く」(Ctrl+Shift+O)")),
             qPrintable(m_area->hintText()));
    open.setShortcut(QKeySequence());
    QVERIFY(m_area->hintText().contains(QStringLiteral("「ﾌｧｲﾙを開く」 で")));

    QVERIFY(colourBitmap(50, 40).save(path("b.bmp"), "BMP"));
    m_area->loadPicture(path("b.bmp"), {});
    // The hint goes as soon as a load starts, before anything is painted, and stays gone after the
    // paint.
    QVERIFY(!m_area->isHintShown());
    paint();
    QVERIFY(!m_area->isHintShown());
    // An emptied job has nothing to show again: the hint comes back.
    m_area->clearPicture();
    QVERIFY(m_area->isHintShown());
}

// The button has no focus policy, so the picture keeps the keys while the hint is up. Clicking it
// both emits `destinationsRequested` and brings up the window's destination dialog.
void TestPictureAreaGuidance::hintButtonOpensTheDestinationDialog() {
    WindowFixture f;
    MainWindow& w = f.start();
    PictureArea* area = f.pictureArea();
    QVERIFY(area->isHintShown());
    // The hint names the window's own open command.
    QVERIFY(area->hintText().contains(QStringLiteral("「ﾌｧｲﾙ選択」")));
    auto* button = area->findChild<QPushButton*>(QStringLiteral("addDestinationsButton"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QSignalSpy asked(area, &PictureArea::destinationsRequested);
    auto* dialog = w.findChild<DestinationDialog*>();
    bool shown = false;
    // `shown` is already true right after the click returns. That means the dialog ran its own
    // event loop inside the click. This timer runs in that loop: it waits for the dialog, notes
    // that it was shown, and presses cancel so that the click can return.
    QTimer::singleShot(0, dialog, [dialog, &shown] {
        QTRY_VERIFY(dialog->isVisible());
        shown = true;
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    QVERIFY(shown);
    QVERIFY(!dialog->isVisible());

    // Gone with the first picture.
    f.bmp(QStringLiteral("in/a.bmp"));
    QVERIFY(f.drop({f.path(QStringLiteral("in/a.bmp"))}));
    // QTRY because the dropped file is loaded through the window's event processing, not within
    // `drop` itself.
    QTRY_VERIFY(!area->isHintShown());
}

// The text is "→ name (last folder component)", and the folder is left out when it equals the
// name. A trailing separator makes no difference: "/p/flowers/" and "/p/sea" give "flowers" and
// "sea".
void TestPictureAreaGuidance::confirmationText_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // 0 is the cancel entry; 1.. the destinations; the trash last.
    QTest::newRow("name and another folder name") << 1 << QStringLiteral("→ 花 (flowers)");
    QTest::newRow("name that is the folder's") << 2 << QStringLiteral("→ forest");
    QTest::newRow("folder without a trailing separator") << 3 << QStringLiteral("→ 海 (sea)");
    QTest::newRow("trash") << 4 << QStringLiteral("→ ゴミ箱");
    QTest::newRow("the cancel entry takes the assignment away") << 0 << QStringLiteral("指定なし");
}

void TestPictureAreaGuidance::confirmationText() {
    QFETCH(int, index);
    QFETCH(QString, text);
    JobModel job;
    job.setDestinations({{QStringLiteral("花"), QStringLiteral("/p/flowers/")},
                         {QStringLiteral("forest"), QStringLiteral("/p/forest/")},
                         {QStringLiteral("海"), QStringLiteral("/p/sea")}});
    // Three destinations take indices 1 to 3, so the trash comes right after them, at 4.
    QCOMPARE(job.trashIndex(), 4);
    QCOMPARE(PictureArea::confirmationText(job, index), text);
}

// With a single destination the trash is index 2.
void TestPictureAreaGuidance::assignmentIsConfirmedOverThePicture_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("destination") << 1 << QStringLiteral("→ 花 (flowers)");
    QTest::newRow("trash") << 2 << QStringLiteral("→ ゴミ箱");
    QTest::newRow("unassign") << 0 << QStringLiteral("指定なし");
}

void TestPictureAreaGuidance::assignmentIsConfirmedOverThePicture() {
    QFETCH(int, index);
    QFETCH(QString, text);
    WindowFixture f;
    f.settings({QStringLiteral("花")}, {f.path(QStringLiteral("flowers/"))});
    MainWindow& w = f.start();
    const QString a = f.bmp(QStringLiteral("in/a.bmp"));
    const QString b = f.bmp(QStringLiteral("in/b.bmp"));
    // Two files are dropped so that choosing a destination for the first moves the job on to index
    // 1.
    QVERIFY(f.drop({a, b}));
    QCOMPARE(w.job().currentIndex(), 0);
    // Remembers which widget has the keys before the choice, so the check below can show that the
    // note did not take them.
    QWidget* keys = QApplication::focusWidget();
    QVERIFY(f.pictureArea()->confirmation().isEmpty());
    f.console().chooseDestination(index);
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(f.pictureArea()->confirmation(), text);
    auto* note = f.pictureArea()->findChild<QWidget*>(QStringLiteral("assignmentConfirmation"));
    QVERIFY(note && note->isVisible());
    QVERIFY(f.pictureArea()->viewport()->rect().contains(note->geometry()));
    // It takes neither the keys nor a click meant for the picture.
    QCOMPARE(note->focusPolicy(), Qt::NoFocus);
    QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(QApplication::focusWidget(), keys);
    // Gone by itself.
    QTRY_VERIFY_WITH_TIMEOUT(f.pictureArea()->confirmation().isEmpty(), 10000);
}

// `extra` is added to the settings file with CRLF lines. Without `JPEGScale` the picture is fitted
// to the window. The value 0 gives 1600 x 1200. The value 2 gives a quarter of each side, 400 x
// 300.
void TestPictureAreaGuidance::scaleOfTheSettingsFile_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("no scale named: fit to the window") << QByteArray() << true << QSize();
    QTest::newRow("full size kept")
        << QByteArray("[Setting]\r\nJPEGScale=0\r\n") << false << QSize(1600, 1200);
    QTest::newRow("a quarter kept")
        << QByteArray("[Setting]\r\nJPEGScale=2\r\n") << false << QSize(400, 300);
}

void TestPictureAreaGuidance::scaleOfTheSettingsFile() {
    QFETCH(QByteArray, extra);
    QFETCH(bool, fitted);
    QFETCH(QSize, shown);
    WindowFixture f;
    f.settings({}, {}, extra);
    MainWindow& w = f.start();
    const QString photo = f.write(QStringLiteral("in/photo.jpg"), encodeJpeg(1600, 1200));
    QVERIFY(f.drop({photo}));
    PictureArea* area = f.pictureArea();
    // Waits both for the decode to end and for a picture to exist, so neither the wait nor an
    // empty result passes the checks.
    QTRY_VERIFY(!area->isDecoding() && !area->picture().image().isNull());
    QCOMPARE(area->picture().isFitted(), fitted);
    if (fitted) {
        QCOMPARE(int(w.job().settings.jpegScale), int(DefaultJpegScale));
        // Whole, inside the visible area, without scroll bars.
        QVERIFY(area->pictureView()->width() <= area->clientWidth());
        QVERIFY(area->pictureView()->height() <= area->clientHeight());
        // A horizontal range equal to the client width leaves nothing to scroll.
        QCOMPARE(area->horizontalRange(), area->clientWidth());
    } else {
        // `shown` is only meaningful for the rows that keep a fixed scale.
        QCOMPARE(area->pictureView()->size(), shown);
    }
}

// A scale change decodes the current picture again without moving the job on: `currentIndex` stays
// at 0 throughout. The half scale gives 1600 / 2 by 1200 / 2, that is 800 x 600.
void TestPictureAreaGuidance::scaleChangeShowsTheCurrentPictureAtOnce() {
    WindowFixture f;
    f.settings({}, {}, "[Setting]\r\nJPEGScale=0\r\n");
    MainWindow& w = f.start();
    const QString photo = f.write(QStringLiteral("in/photo.jpg"), encodeJpeg(1600, 1200));
    QVERIFY(f.drop({photo}));
    PictureArea* area = f.pictureArea();
    QTRY_VERIFY(!area->isDecoding() && !area->picture().image().isNull());
    QCOMPARE(area->pictureView()->size(), QSize(1600, 1200));
    // The behaviour dialog's OK: no key, and the picture is fitted.
    emit w.findChild<BehaviourDialog*>()->SetBehaviour(true, 4);
    QTRY_VERIFY(!area->isDecoding() && area->picture().isFitted());
    QVERIFY(area->pictureView()->width() <= area->clientWidth());
    QCOMPARE(w.job().currentIndex(), 0);
    // The scale menu likewise.
    f.action(QStringLiteral("actionScaleHalf"))->trigger();
    QTRY_VERIFY(!area->isDecoding() && !area->picture().isFitted());
    QCOMPARE(area->pictureView()->size(), QSize(800, 600));
}

void TestPictureAreaGuidance::waitShowsTheEmbeddedThumbnailAndTheName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    // The full picture blue, its thumbnail green: what shows is the
    // thumbnail.
    const QByteArray photo =
        withExifThumbnail(solidJpeg(1200, 900, Blue), solidJpeg(160, 120, Green));
    QTest::newRow("JPEG photo's EXIF thumbnail") << QStringLiteral("IMG_0001.JPG") << photo;
    QTest::newRow("RAW preview's EXIF thumbnail")
        << QStringLiteral("IMG_0002.DNG") << minimalDng(photo, QSize(1200, 900));
    // A HEIC photo's thumbnail item comes the same way (see
    // tst_EmbeddedThumbnail); its decode cannot be held at the clock.
}

// With the decode held, the picture panel names the file without a size. The area is marked as
// waiting and holds the thumbnail enlarged over the viewport. Both sample points, up-left and
// down-right of the centre, must be green. After the decode is released, the mark and the
// thumbnail are cleared, the panel gains its size, and the same spot turns blue.
void TestPictureAreaGuidance::waitShowsTheEmbeddedThumbnailAndTheName() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    // The decode is held at its first reading of the clock: the file has
    // been read, the full picture is not there.
    GatedClock clock(1);
    makeArea(&clock);
    QVERIFY(writeFile(path(name), file));
    PictureSettings fit;
    fit.scale = FitToWindowScale;
    m_area->loadPicture(path(name), fit);
    QVERIFY(clock.waitUntilPaused());
    // Named from the start of the wait, without a size.
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), name);
    QTRY_VERIFY(m_area->isWaitingMarked());
    QTRY_VERIFY(!m_area->standInThumbnail().isNull());
    QVERIFY(m_area->isDecoding());
    // Enlarged over the area, in the thumbnail's colours.
    QWidget* viewport = m_area->viewport();
    const QImage screen = viewport->grab().toImage();
    const QPoint middle = viewport->rect().center();
    QVERIFY2(near(screen.pixel(middle.x() - 60, middle.y() - 50), Green),
             qPrintable(QColor(screen.pixel(middle.x() - 60, middle.y() - 50)).name()));
    QVERIFY(near(screen.pixel(middle.x() + 80, middle.y() + 60), Green));

    clock.resume();
    paint();
    QVERIFY(!m_area->isWaitingMarked());
    QVERIFY(m_area->standInThumbnail().isNull());
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(name + QStringLiteral(" (")));
    const QImage full = viewport->grab().toImage();
    QVERIFY(near(full.pixel(middle.x() - 60, middle.y() - 50), Blue));
}

// The bitmap's colour (200, 30, 60) must show within 4 before the JPEG load.
void TestPictureAreaGuidance::waitWithoutThumbnailDimsThePreviousPicture() {
    // A bitmap reads without the clock; the JPEG after it decodes with it.
    GatedClock clock(1);
    makeArea(&clock);
    QVERIFY(colourBitmap(200, 150).save(path("b.bmp"), "BMP"));
    QVERIFY(writeFile(path("next.jpg"), solidJpeg(800, 600, Blue)));
    m_area->loadPicture(path("b.bmp"), {});
    paint();
    QWidget* viewport = m_area->viewport();
    const QRgb before = viewport->grab().toImage().pixel(100, 75);
    QVERIFY(near(before, qRgb(200, 30, 60), 4));

    m_area->loadPicture(path("next.jpg"), {});
    QVERIFY(clock.waitUntilPaused());
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), QStringLiteral("next.jpg"));
    QTRY_VERIFY(m_area->isWaitingMarked());
    // A small photo carries no thumbnail: the picture before stays where it
    // was, dimmed, not an empty area.
    QVERIFY(m_area->standInThumbnail().isNull());
    // (20, 20) lies inside both the bitmap and the following JPEG. The pixel must differ from the
    // earlier colour by at least 8 in some channel, yet keep red more than 20 above green. A white
    // empty area or the unchanged bitmap would fail one of these two tests.
    const QRgb dimmed = viewport->grab().toImage().pixel(20, 20);
    QVERIFY2(!near(dimmed, before, 8) && qRed(dimmed) > qGreen(dimmed) + 20,
             qPrintable(QColor(dimmed).name()));
    clock.resume();
    paint();
    QVERIFY(!m_area->isWaitingMarked());
    QVERIFY(near(viewport->grab().toImage().pixel(20, 20), Blue));
}

QTEST_MAIN(TestPictureAreaGuidance)
#include "tst_PictureAreaGuidance.moc"
