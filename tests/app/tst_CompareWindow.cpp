// The compare view and the burst survey in the real window: opened from the
// View menu in place of the picture, the file box and the status bar
// following the picture with the keys, Ctrl+1 in both panes, Esc back to the
// single view on that picture; keep this and trash the rest from the menu
// and Ctrl+Z taking it back there rather than undoing a run; a picture in no
// burst keeping the single view; the overview closing the compare view.

#include "app/ComparisonPane.h"
#include "app/ComparisonView.h"
#include "app/OverviewView.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "support/ExifFixtures.h"
#include "support/JpegFixtures.h"
#include "support_window.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

QByteArray photo(const QByteArray& dateTime, const QByteArray& subSec) {
    static const QByteArray jpeg = encodeJpeg(96, 64, 80);
    ExifBuilder b;
    b.camera("Velkar", "A").taken(dateTime, subSec);
    return jpegWithExif(jpeg, b.tiff());
}

// Destinations keep (/keep/) and maybe (/maybe/); files b0 ... b2, a burst
// half a second apart, and o3, ten minutes later; b0 shown. Waits until the
// burst is known (the status bar shows the first picture's place in it).
MainWindow& burstWindow(WindowFixture& f) {
    f.settings({"keep", "maybe"}, {"/keep/", "/maybe/"});
    MainWindow& w = f.start();
    w.resize(1000, 700);
    const QStringList files{
        f.write(QStringLiteral("b0.jpg"), photo("2024:05:03 10:00:00", "00")),
        f.write(QStringLiteral("b1.jpg"), photo("2024:05:03 10:00:00", "50")),
        f.write(QStringLiteral("b2.jpg"), photo("2024:05:03 10:00:01", "00")),
        f.write(QStringLiteral("o3.jpg"), photo("2024:05:03 10:10:00", "00")),
    };
    f.dialogs->setNextFileNames(files);
    f.action("actionSelectFiles")->trigger();
    f.waitUntilIdle();
    return w;
}

ComparisonView* comparison(const WindowFixture& f) {
    return f.window->findChild<ComparisonView*>(QStringLiteral("comparisonView"));
}

bool burstKnown(const WindowFixture& f) {
    auto* panel = f.window->findChild<QLabel*>(QStringLiteral("burstPanel"));
    return panel && QTest::qWaitFor([panel] { return !panel->text().isEmpty(); });
}

} // namespace

class TestCompareWindow : public QObject {
    Q_OBJECT

private slots:
    void compareFromTheMenuAndBack();
    void keepOneFromTheMenuAndCtrlZ();
    void pictureInNoBurstKeepsTheSingleView();
    void overviewClosesTheCompareView();
};

void TestCompareWindow::compareFromTheMenuAndBack() {
    WindowFixture f;
    MainWindow& w = burstWindow(f);
    QVERIFY(burstKnown(f));
    ComparisonView* view = comparison(f);
    QVERIFY(view);
    QVERIFY(!f.action("actionKeepOne")->isEnabled());
    QCOMPARE(f.action("actionCompare")->shortcut(), QKeySequence(Qt::Key_F7));
    QCOMPARE(f.action("actionSurveyBurst")->shortcut(), QKeySequence(Qt::Key_F8));

    f.action("actionCompare")->trigger();
    QVERIFY(view->isVisible());
    QVERIFY(!f.pictureArea()->isVisible());
    QVERIFY(f.action("actionCompare")->isChecked());
    QVERIFY(f.action("actionKeepOne")->isEnabled());
    QVERIFY(f.action("actionPromoteCandidate")->isEnabled());
    QVERIFY(view->hasFocus());
    QCOMPARE(view->referenceRow(), 0);
    // The file box and the position speak of the candidate, which has the keys.
    QCOMPARE(f.fileBox()->currentIndex(), 1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("2/4"));

    QTest::keyClick(view, 'k');
    QCOMPARE(w.job().assignment(1), QStringLiteral("/keep/"));
    QCOMPARE(f.fileBox()->currentIndex(), 2);
    QCOMPARE(f.destinationBox()->currentIndex(), -1); // b2 is unassigned
    // The picture panel names the picture with the keys, not the single
    // view's hidden one; so it does when the keys go to the reference.
    QTRY_VERIFY(w.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("b2.jpg (")));
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(w.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("b0.jpg (")));
    QTest::keyClick(view, Qt::Key_Tab);

    // Ctrl+1: both panes at 100 %, the menu's mark on.
    f.action("actionActualPixels")->trigger();
    for (ComparisonPane* pane : view->panes())
        QCOMPARE(pane->area()->zoom(), 100);
    QVERIFY(f.action("actionActualPixels")->isChecked());
    f.action("actionActualPixels")->trigger();
    QVERIFY(!f.action("actionActualPixels")->isChecked());

    // Esc: the single view on the picture that had the keys.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    QVERIFY(f.pictureArea()->isVisible());
    QCOMPARE(w.job().currentIndex(), 2);
    QCOMPARE(f.pictureArea()->pictureFileName(), w.job().file(2));
    QVERIFY(!f.action("actionCompare")->isChecked());
    QVERIFY(!f.action("actionKeepOne")->isEnabled());
    QVERIFY(f.destinationBox()->hasFocus());
}

void TestCompareWindow::keepOneFromTheMenuAndCtrlZ() {
    WindowFixture f;
    MainWindow& w = burstWindow(f);
    QVERIFY(burstKnown(f));
    w.job().setAssignment(2, QStringLiteral("/maybe/")); // a decision made before
    ComparisonView* view = comparison(f);
    f.action("actionSurveyBurst")->trigger();
    QVERIFY(view->isVisible());
    QCOMPARE(view->panes().size(), 3);
    QVERIFY(f.action("actionSurveyBurst")->isChecked());
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(w.job().currentIndex(), 1);

    f.action("actionKeepOne")->trigger();
    QVERIFY(isTrashAssignment(w.job().assignment(0)));
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().assignment(2), QStringLiteral("/maybe/"));
    QVERIFY(!w.job().isAssigned(3));

    // Ctrl+Z takes the whole of it back here; it is not the File menu's
    // undo of a run.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.job().isAssigned(0));
    QCOMPARE(w.job().assignment(2), QStringLiteral("/maybe/"));

    // The same menu item leaves.
    f.action("actionSurveyBurst")->trigger();
    QVERIFY(!view->isVisible());
    QVERIFY(f.pictureArea()->isVisible());
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(f.pictureArea()->pictureFileName(), w.job().file(1));
}

void TestCompareWindow::pictureInNoBurstKeepsTheSingleView() {
    WindowFixture f;
    MainWindow& w = burstWindow(f);
    QVERIFY(burstKnown(f));
    f.console().goToFile(3);
    f.action("actionSurveyBurst")->trigger();
    QVERIFY(!comparison(f)->isVisible());
    QVERIFY(f.pictureArea()->isVisible());
    QVERIFY(!f.action("actionSurveyBurst")->isChecked());
    QVERIFY(!w.panelText(StatusSink::Panel::Message).isEmpty());
}

void TestCompareWindow::overviewClosesTheCompareView() {
    WindowFixture f;
    burstWindow(f);
    f.action("actionCompare")->trigger();
    QVERIFY(comparison(f)->isVisible());
    f.action("actionOverview")->trigger();
    QVERIFY(!comparison(f)->isVisible());
    QVERIFY(!f.pictureArea()->isVisible());
    QVERIFY(f.window->findChild<OverviewView*>(QStringLiteral("overview"))->isVisible());
    QVERIFY(!f.action("actionCompare")->isChecked());
}

QTEST_MAIN(TestCompareWindow)
#include "tst_CompareWindow.moc"
