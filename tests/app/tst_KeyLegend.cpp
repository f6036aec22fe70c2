// The key legend beside the picture: what it lists, its View menu item, and
// its default, on while the job has fewer than a handful of assignments.

#include "support_window.h"

#include "app/KeyLegend.h"
#include "app/PictureArea.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

KeyLegend* legendOf(const WindowFixture& f) {
    auto* legend = f.window->findChild<KeyLegend*>(QStringLiteral("keyLegend"));
    if (!legend)
        qFatal("no key legend");
    return legend;
}

// A window with flowers, forest and 花, and files pictures gathered.
MainWindow& legendWindow(WindowFixture& f, int files) {
    f.settings({"flowers", "forest", QStringLiteral("花")}, {"/fl/", "/fo/", "/ha/"});
    MainWindow& w = f.start();
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    if (!names.isEmpty()) {
        f.dialogs->setNextFileNames(names);
        f.action("actionSelectFiles")->trigger();
    }
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qFatal("window not shown");
    f.destinationBox()->setFocus();
    return w;
}

} // namespace

class TestKeyLegend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsEachKeyAndItsDestination();
    void defaultFollowsTheAssignments_data();
    void defaultFollowsTheAssignments();
    void menuChoiceHolds();
    void neverTakesTheKeys();
};

void TestKeyLegend::listsEachKeyAndItsDestination() {
    WindowFixture f;
    MainWindow& w = legendWindow(f, 0);
    KeyLegend* legend = legendOf(f);
    QCOMPARE(legend->rows(), (QStringList{"F flowers", "O forest", QStringLiteral("A 花"),
                                          QStringLiteral("Del ゴミ箱")}));
    QVERIFY(legend->isVisible());
    // Beside the picture, not over it.
    QVERIFY(legend->geometry().left() >=
            f.pictureArea()->mapTo(&w, QPoint(0, 0)).x() + f.pictureArea()->width());
    // It follows the destination list; without a key there is nothing to show.
    QList<Destination> list = w.job().destinations().mid(1, 3);
    list[0].key = u'x';
    list[2].key = QChar();
    w.job().setDestinations(list);
    QCOMPARE(legend->rows(), (QStringList{"X flowers", "O forest", QStringLiteral("Del ゴミ箱")}));
    w.job().setDestinations(QList<Destination>{});
    QVERIFY(legend->rows().isEmpty());
    QVERIFY(!legend->isVisible());
    QVERIFY(f.action("actionKeyLegend")->isChecked());
}

void TestKeyLegend::defaultFollowsTheAssignments_data() {
    QTest::addColumn<int>("assigned");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("one fewer than a handful") << KeyLegend::HandfulOfAssignments - 1 << true;
    QTest::newRow("a handful") << KeyLegend::HandfulOfAssignments << false;
}

void TestKeyLegend::defaultFollowsTheAssignments() {
    QFETCH(int, assigned);
    QFETCH(bool, shown);
    QCOMPARE(KeyLegend::HandfulOfAssignments, 5);
    WindowFixture f;
    MainWindow& w = legendWindow(f, 8);
    for (int i = 0; i < assigned; ++i)
        QTest::keyClick(f.destinationBox(), Qt::Key_F);
    QCOMPARE(w.job().currentIndex(), assigned);
    QCOMPARE(legendOf(f)->isVisible(), shown);
    QCOMPARE(f.action("actionKeyLegend")->isChecked(), shown);
    // A new list with nothing assigned brings it back.
    f.dialogs->setNextFileNames({f.bmp(QStringLiteral("new.bmp"))});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(legendOf(f)->isVisible());
}

void TestKeyLegend::menuChoiceHolds() {
    WindowFixture f;
    MainWindow& w = legendWindow(f, 8);
    QAction* toggle = f.action("actionKeyLegend");
    QVERIFY(toggle->isCheckable());
    QVERIFY(f.menu("menuView")->actions().contains(toggle));
    QVERIFY(toggle->isChecked());
    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    QVERIFY(!legendOf(f)->isVisible());
    // Hidden by choice: few assignments do not bring it back.
    QTest::keyClick(f.destinationBox(), Qt::Key_F);
    QVERIFY(!legendOf(f)->isVisible());
    // Shown by choice: a handful of assignments do not hide it.
    toggle->trigger();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(f.destinationBox(), Qt::Key_O);
    QCOMPARE(w.job().currentIndex(), 7);
    QVERIFY(toggle->isChecked());
    QVERIFY(legendOf(f)->isVisible());
}

// A click on the legend leaves the keys with the destination box.
void TestKeyLegend::neverTakesTheKeys() {
    WindowFixture f;
    MainWindow& w = legendWindow(f, 2);
    KeyLegend* legend = legendOf(f);
    QTest::mouseClick(legend->widget(), Qt::LeftButton);
    const QList<QWidget*> parts = legend->findChildren<QWidget*>();
    for (QWidget* part : parts)
        QCOMPARE(part->focusPolicy(), Qt::NoFocus);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.destinationBox()));
    QTest::keyClick(f.destinationBox(), Qt::Key_O);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/fo/"));
}

QTEST_MAIN(TestKeyLegend)
#include "tst_KeyLegend.moc"
