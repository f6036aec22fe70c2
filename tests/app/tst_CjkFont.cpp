// The window prefers a font that draws half-width katakana with their
// voiced marks attached, when one is installed, and leaves the desktop's
// font first for everything else.

#include "app/CjkFont.h"

#include <QTest>

using namespace velkar;

// Each row gives the base font's families and the families installed, and expects the family list
// that withPreferredCjkFamily returns.
class TestCjkFont : public QObject {
    Q_OBJECT

private slots:
    void choice_data() {
        QTest::addColumn<QStringList>("baseFamilies");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("expected");
        // The preferred family is taken from preferredCjkFamily rather than written out, so the
        // rows follow whatever name it returns.
        const QString noto = preferredCjkFamily();
        QTest::newRow("installed: after the desktop's font")
            << QStringList{"DejaVu Sans"} << QStringList{"DejaVu Sans", noto, "VL Gothic"}
            << QStringList{"DejaVu Sans", noto};
        QTest::newRow("not installed: as it was")
            << QStringList{"DejaVu Sans"} << QStringList{"DejaVu Sans", "VL Gothic"}
            << QStringList{"DejaVu Sans"};
        // Already present, the family is not added a second time.
        QTest::newRow("already the desktop's font")
            << QStringList{noto} << QStringList{noto} << QStringList{noto};
        // Installed only in lower case, it is still found and appended under preferredCjkFamily's
        // spelling, after every base family.
        QTest::newRow("fallbacks kept in their order")
            << QStringList{"Cantarell", "DejaVu Sans"} << QStringList{noto.toLower()}
            << QStringList{"Cantarell", "DejaVu Sans", noto};
    }
    void choice() {
        QFETCH(QStringList, baseFamilies);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, expected);
        QFont base;
        base.setFamilies(baseFamilies);
        base.setPointSize(11);
        const QFont chosen = withPreferredCjkFamily(base, installed);
        QCOMPARE(chosen.families(), expected);
        // Only the families change: the point size set above must come through.
        QCOMPARE(chosen.pointSize(), 11);
    }
};

QTEST_MAIN(TestCjkFont)
#include "tst_CjkFont.moc"
