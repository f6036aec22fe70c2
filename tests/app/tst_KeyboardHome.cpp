// The keys stay with the sorting: after the file box, the overview, a
// dialog, a click or a menu, the next letter assigns its destination, and the
// destination box shows that the keys are its.

#include "support_window.h"

#include "app/KeyboardHome.h"
#include "app/PictureArea.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace velkar;
using velkar::test::WindowFixture;

using Interlude = std::function<void(WindowFixture&)>;
Q_DECLARE_METATYPE(Interlude)

namespace {

// Real key presses reach the window as the platform sends them: to whichever
// widget has the focus.
void type(MainWindow& w, Qt::Key key) {
    QTest::keyClick(w.windowHandle(), key);
}

void closeListWithEsc(QComboBox* box) {
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
}

// Closes the modal dialog the next command opens, once it is up.
void closeNextDialog() {
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QApplication::activeModalWidget()->close();
    });
}

} // namespace

class TestKeyboardHome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lettersWorkAfter_data();
    void lettersWorkAfter();
    void focusMarkFollowsTheKeys();
};

void TestKeyboardHome::lettersWorkAfter_data() {
    QTest::addColumn<Interlude>("interlude");

    QTest::newRow("the file box opened by a click, closed with Esc")
        << Interlude([](WindowFixture& f) {
               QTest::mouseClick(f.fileBox(), Qt::LeftButton);
               closeListWithEsc(f.fileBox());
           });
    QTest::newRow("the file box reached with Tab, opened with F4, closed with Esc")
        << Interlude([](WindowFixture& f) {
               type(*f.window, Qt::Key_Tab);
               QTRY_VERIFY(f.fileBox()->hasFocus());
               type(*f.window, Qt::Key_F4);
               closeListWithEsc(f.fileBox());
           });
    QTest::newRow("a file chosen in the file box") << Interlude([](WindowFixture& f) {
        QTest::mouseClick(f.fileBox(), Qt::LeftButton);
        QTRY_VERIFY(f.fileBox()->view()->isVisible());
        QAbstractItemView* list = f.fileBox()->view();
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    });
    QTest::newRow("a click on the picture") << Interlude(
        [](WindowFixture& f) { QTest::mouseClick(f.pictureArea()->viewport(), Qt::LeftButton); });
    QTest::newRow("a click on the status bar") << Interlude(
        [](WindowFixture& f) { QTest::mouseClick(f.window->statusBar(), Qt::LeftButton); });
    QTest::newRow("the overview, in and out with F6") << Interlude([](WindowFixture& f) {
        type(*f.window, Qt::Key_F6);
        QTRY_VERIFY(!f.pictureArea()->isVisible());
        type(*f.window, Qt::Key_F6);
        QTRY_VERIFY(f.pictureArea()->isVisible());
    });
    QTest::newRow("a dialog") << Interlude([](WindowFixture& f) {
        closeNextDialog();
        f.action("actionAbout")->trigger();
        // What the window manager does once the dialog is gone; the
        // offscreen platform leaves no window active.
        f.window->activateWindow();
    });
    QTest::newRow("a menu") << Interlude([](WindowFixture& f) { f.openMenu("menuView"); });
    QTest::newRow("a menu's command")
        << Interlude([](WindowFixture& f) { f.action("actionFirstFile")->trigger(); });
}

void TestKeyboardHome::lettersWorkAfter() {
    QFETCH(Interlude, interlude);
    WindowFixture f;
    f.settings({"apple", "banana"}, {"/apple/", "/banana/"});
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("a.bmp"), f.bmp("b.bmp"), f.bmp("c.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(f.destinationBox()->hasFocus());

    interlude(f);
    QVERIFY(f.waitUntilIdle());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY(QApplication::activeWindow() == &w);
    const int current = w.job().currentIndex();
    type(w, Qt::Key_B);
    QCOMPARE(w.job().assignment(current), QStringLiteral("/banana/"));
    QCOMPARE(w.job().currentIndex(), current + 1);
    QCOMPARE(w.focusWidget(), f.destinationBox());
}

void TestKeyboardHome::focusMarkFollowsTheKeys() {
    WindowFixture f;
    f.settings({"apple"}, {"/apple/"});
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QComboBox* box = f.destinationBox();
    // The box's face as the window's other boxes have it.
    const QColor plain = f.fileBox()->palette().color(QPalette::Button);
    const auto tinted = [box, plain] { return box->palette().color(QPalette::Button) != plain; };
    const auto marked = [box, tinted] {
        return box->property(KeyboardHome::FocusMarkProperty).toBool() && tinted();
    };
    const auto unmarked = [box, tinted] {
        return !box->property(KeyboardHome::FocusMarkProperty).toBool() && !tinted();
    };
    QTRY_VERIFY(marked());
    // Elsewhere, the mark goes: the keys are not the destination box's.
    type(w, Qt::Key_Tab);
    QTRY_VERIFY(f.fileBox()->hasFocus());
    QVERIFY(unmarked());
    type(w, Qt::Key_Backtab);
    QTRY_VERIFY(f.destinationBox()->hasFocus());
    QVERIFY(marked());
    // The file box's list takes the keys while it is open, and gives them
    // back to the destination box.
    QTest::mouseClick(f.fileBox(), Qt::LeftButton);
    QTRY_VERIFY(f.fileBox()->view()->isVisible());
    QVERIFY(unmarked());
    closeListWithEsc(f.fileBox());
    // What the window manager does once the list is gone; the offscreen
    // platform leaves the window inactive.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(marked());
    // Another window has the keys: no mark.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!marked());
}

QTEST_MAIN(TestKeyboardHome)
#include "tst_KeyboardHome.moc"
