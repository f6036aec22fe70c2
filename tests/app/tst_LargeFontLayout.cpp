// The main window's top panel and the number palette on a screen scaled by
// one and a half with a large font, as a user with poor sight sets them: the
// whole program runs scaled, so it has a test executable of its own.

#include "support_window.h"

#include "dialogs/NumberPalette.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Empty when every text of the widget fits in the room the layout gave it
// and the widget lies within its parent; otherwise what is cut.
QString clipped(const QWidget* widget, const QString& what) {
    const QRect at = widget->geometry();
    const QSize wanted = widget->sizeHint();
    if (wanted.width() > at.width() || wanted.height() > at.height())
        return QStringLiteral("%1 wants %2x%3, has %4x%5")
            .arg(what)
            .arg(wanted.width())
            .arg(wanted.height())
            .arg(at.width())
            .arg(at.height());
    if (!widget->parentWidget()->rect().contains(at))
        return what + QStringLiteral(" lies outside its parent");
    return QString();
}

} // namespace

class TestLargeFontLayout : public QObject {
    Q_OBJECT

private slots:
    void topPanelAndPaletteCutNoText();
};

void TestLargeFontLayout::topPanelAndPaletteCutNoText() {
    WindowFixture f;
    f.settings({"Garden", "Holidays 2024"}, {"/g/", "/h/"}, "[Advanced]\r\nNumberSend=1\r\n");
    MainWindow& w = f.start();
    // As wide as the user makes a window for a font this large: the file
    // box takes what the rest of the panel leaves.
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.devicePixelRatioF(), 1.5);

    QWidget* panel = f.topPanel();
    QStringList cut;
    for (const char* name : {"destinationLabel", "fileLabel"})
        cut << clipped(panel->findChild<QLabel*>(QLatin1String(name)), QLatin1String(name));
    cut << clipped(f.destinationBox(), QStringLiteral("destination box"))
        << clipped(f.fileBox(), QStringLiteral("file box"));
    // The box shows a whole name of the list.
    const int nameWidth = f.destinationBox()->fontMetrics().horizontalAdvance("Holidays 2024");
    QVERIFY(f.destinationBox()->width() > nameWidth);

    NumberPalette* palette = f.palette();
    QVERIFY(palette->isVisible());
    for (int n = 0; n < NumberButtonCount; ++n)
        cut << clipped(numberButton(*palette, n), QStringLiteral("button %1").arg(n));
    cut << clipped(trashButton(*palette), QStringLiteral("trash button"));
    cut.removeAll(QString());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    QFont large = QApplication::font();
    large.setPointSize(20);
    QApplication::setFont(large);
    TestLargeFontLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LargeFontLayout.moc"
