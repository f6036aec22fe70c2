/*
 * Checks the window geometry kept under [Window] in the settings file. initialWindowGeometry picks
 * where the window opens from a stored geometry, the screen rectangles and a minimum size.
 * writeWindowGeometry and readWindowGeometry store the geometry and recover it. Writing rewrites
 * only the [Window] keys, and a placement ByCompositor leaves any stored position alone.
 * readWindowGeometry gives no value when the section is missing or lacks a usable size.
 */
#include "core/WindowGeometry.h"
#include "support/FileFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

using OptionalGeometry = std::optional<WindowGeometry>;
// Lets QTest carry optional and plain geometries as data columns.
Q_DECLARE_METATYPE(OptionalGeometry)
Q_DECLARE_METATYPE(WindowGeometry)

class TestWindowGeometry : public QObject {
    Q_OBJECT

private slots:
    void initialGeometry_data();
    void initialGeometry();
    void readsWhatWasWritten();
    void writeKeepsEveryOtherLine();
    void compositorPlacedWindowStoresNoPosition_data();
    void compositorPlacedWindowStoresNoPosition();
    void unusableSections_data();
    void unusableSections();
};

namespace {

// The minimum size every test hands to initialWindowGeometry.
const QSize Minimum(425, 290);

// Gives only the rectangle and the maximised flag and leaves the third field at its default.
// sizeOnly passes false there, for a size without a position.
WindowGeometry stored(int x, int y, int w, int h, bool maximized = false) {
    return WindowGeometry{QRect(x, y, w, h), maximized};
}

// A size without a position, as a Wayland session stores it.
WindowGeometry sizeOnly(int w, int h, bool maximized = false) {
    return WindowGeometry{QRect(0, 0, w, h), maximized, false};
}

} // namespace

// With no stored geometry the window takes three quarters of the first screen, centred. 1920 by
// 1040 gives 1440 by 780 at (240, 130). A screen at (100, 40) sized 800 by 600 gives 600 by 450 at
// (200, 115). On 480 by 320, three quarters is 360 by 240, below the minimum, so the window is 425
// by 290 at (27, 15). That position comes from integer halving of the 55 and 30 spare pixels.
void TestWindowGeometry::initialGeometry_data() {
    QTest::addColumn<OptionalGeometry>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("maximized");
    const QList<QRect> one{QRect(0, 0, 1920, 1040)};
    const QList<QRect> two{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};

    QTest::newRow("first start: three quarters, centred")
        << OptionalGeometry() << one << QRect(240, 130, 1440, 780) << false;
    QTest::newRow("first start on a screen not at the origin")
        << OptionalGeometry() << QList<QRect>{QRect(100, 40, 800, 600)} << QRect(200, 115, 600, 450)
        << false;
    QTest::newRow("first start on a tiny screen keeps the minimum")
        << OptionalGeometry() << QList<QRect>{QRect(0, 0, 480, 320)} << QRect(27, 15, 425, 290)
        << false;
    QTest::newRow("stored geometry restored")
        << OptionalGeometry(stored(50, 60, 900, 700)) << one << QRect(50, 60, 900, 700) << false;
    QTest::newRow("maximised state kept") << OptionalGeometry(stored(50, 60, 900, 700, true)) << one
                                          << QRect(50, 60, 900, 700) << true;
    QTest::newRow("on the second screen") << OptionalGeometry(stored(2000, 100, 800, 600)) << two
                                          << QRect(2000, 100, 800, 600) << false;
    // A stored window that no longer meets a screen keeps its size and is centred on the first
    // screen: 800 by 600 on 1920 by 1040 lands at (560, 220).
    QTest::newRow("screen gone: size kept, centred on the primary")
        << OptionalGeometry(stored(2000, 100, 800, 600)) << one << QRect(560, 220, 800, 600)
        << false;
    QTest::newRow("far off every screen") << OptionalGeometry(stored(-30000, -30000, 800, 600))
                                          << two << QRect(560, 220, 800, 600) << false;
    // At x 1900 only 20 of 800 pixels fall on the 1920-wide screen, which counts as off screen. A
    // window 100 pixels past the left edge mostly remains visible and is left where it was.
    QTest::newRow("only a sliver on screen counts as off")
        << OptionalGeometry(stored(1900, 0, 800, 600)) << one << QRect(560, 220, 800, 600) << false;
    QTest::newRow("partly off the edge stays") << OptionalGeometry(stored(-100, -5, 800, 600))
                                               << one << QRect(-100, -5, 800, 600) << false;
    QTest::newRow("size without a position: centred")
        << OptionalGeometry(sizeOnly(800, 600, true)) << one << QRect(560, 220, 800, 600) << true;
    // Growing to the minimum keeps the stored position; only the width and height change.
    QTest::newRow("stored size below the minimum grows to it")
        << OptionalGeometry(stored(10, 10, 100, 100)) << one << QRect(10, 10, 425, 290) << false;
}

void TestWindowGeometry::initialGeometry() {
    QFETCH(OptionalGeometry, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    QFETCH(bool, maximized);
    const WindowGeometry g = initialWindowGeometry(stored, screens, Minimum);
    QCOMPARE(g.rect, expected);
    QCOMPARE(g.maximized, maximized);
}

// A missing file reads as no geometry. A negative left edge and the maximised flag must both
// survive the round trip.
void TestWindowGeometry::readsWhatWasWritten() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("velkar.INI"));
    QVERIFY(!readWindowGeometry(ini).has_value());
    const WindowGeometry written = stored(-20, 35, 1024, 700, true);
    writeWindowGeometry(ini, written);
    const OptionalGeometry read = readWindowGeometry(ini);
    QVERIFY(read.has_value());
    QCOMPARE(*read, written);
}

// Writing twice must leave one [Window] section holding the second values. The comment, the quoted
// name and the other sections must be kept byte for byte.
void TestWindowGeometry::writeKeepsEveryOtherLine() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("velkar.INI"));
    const QByteArray before = "; kept\r\n"
                              "[Folder]\r\n"
                              "SendName=a,\"b c\"\r\n"
                              "SendFolder=/a/,/b/\r\n"
                              "[Setting]\r\n"
                              "JPEGScale=2\r\n";
    makeFile(ini, before);
    writeWindowGeometry(ini, stored(1, 2, 500, 400));
    writeWindowGeometry(ini, stored(3, 4, 600, 450));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The service sets a new section off with a blank line.
    QCOMPARE(file.readAll(), before + "\r\n[Window]\r\n"
                                      "Left=3\r\n"
                                      "Top=4\r\n"
                                      "Width=600\r\n"
                                      "Height=450\r\n"
                                      "Maximized=0\r\n");
}

// Where the compositor places the window, the size and the maximised state
// are stored, and no position the program never knew: a position stored by
// an X11 session stays for the next X11 session.
void TestWindowGeometry::compositorPlacedWindowStoresNoPosition_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<WindowGeometry>("readBack");
    QTest::newRow("no section yet") << QByteArray() << sizeOnly(800, 600, true);
    // This row keeps Left and Top from the file, so the read-back has that position with the new
    // size and state. In the next row Left is no number, so the read-back has no position even
    // though Top is present.
    QTest::newRow("position of an X11 session")
        << QByteArray("[Window]\r\nLeft=-3\r\nTop=4\r\nWidth=600\r\nHeight=450\r\nMaximized=0\r\n")
        << stored(-3, 4, 800, 600, true);
    QTest::newRow("position that is no number")
        << QByteArray("[Window]\r\nLeft=x\r\nTop=4\r\nWidth=600\r\nHeight=450\r\n")
        << sizeOnly(800, 600, true);
}

void TestWindowGeometry::compositorPlacedWindowStoresNoPosition() {
    QFETCH(QByteArray, before);
    QFETCH(WindowGeometry, readBack);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("velkar.INI"));
    makeFile(ini, before);
    // Under Wayland, Qt reports the origin as the window's position.
    writeWindowGeometry(ini, stored(0, 0, 800, 600, true), WindowPlacement::ByCompositor);
    // Counting Left= and Top= before and after the write shows that no position line was added or
    // removed.
    const OptionalGeometry read = readWindowGeometry(ini);
    QVERIFY(read.has_value());
    QCOMPARE(*read, readBack);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(content.count("Left="), before.count("Left="));
    QCOMPARE(content.count("Top="), before.count("Top="));
}

// Each content lacks either the section or a usable size. readWindowGeometry must then give no
// value rather than a window of zero or made-up size.
void TestWindowGeometry::unusableSections_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no section") << QByteArray("[Setting]\r\nJPEGScale=1\r\n");
    QTest::newRow("no size") << QByteArray("[Window]\r\nLeft=10\r\nTop=10\r\n");
    QTest::newRow("zero width") << QByteArray("[Window]\r\nWidth=0\r\nHeight=400\r\n");
    QTest::newRow("text for a number") << QByteArray("[Window]\r\nWidth=wide\r\nHeight=400\r\n");
}

void TestWindowGeometry::unusableSections() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("velkar.INI"));
    makeFile(ini, content);
    QVERIFY(!readWindowGeometry(ini).has_value());
}

QTEST_GUILESS_MAIN(TestWindowGeometry)
#include "tst_WindowGeometry.moc"
