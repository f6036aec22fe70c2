// The order a person reads a folder in: numbers as numbers, letter case
// ignored, a folder's own files before its subfolders, in the collation of
// the window's language.

#include "util/NaturalOrder.h"

#include <QTest>

using namespace velkar;

class TestNaturalOrder : public QObject {
    Q_OBJECT

private slots:
    void sortAsWalked_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("digit runs as numbers")
            << QStringList{"/p/IMG_10.jpg", "/p/IMG_9.jpg", "/p/IMG_100.jpg", "/p/IMG_2.jpg"}
            << QStringList{"/p/IMG_2.jpg", "/p/IMG_9.jpg", "/p/IMG_10.jpg", "/p/IMG_100.jpg"};
        QTest::newRow("letter case ignored") << QStringList{"/p/b.jpg", "/p/C.jpg", "/p/A.jpg"}
                                             << QStringList{"/p/A.jpg", "/p/b.jpg", "/p/C.jpg"};
        QTest::newRow("names alike but for case: a fixed order")
            << QStringList{"/p/a.jpg", "/p/A.jpg", "/p/b.jpg"}
            << QStringList{"/p/A.jpg", "/p/a.jpg", "/p/b.jpg"};
        QTest::newRow("own files before subfolders, subfolders by number")
            << QStringList{"/p/10/x.jpg", "/p/z.jpg", "/p/9/x.jpg", "/p/9/8/y.jpg", "/p/9/a.jpg"}
            << QStringList{"/p/z.jpg", "/p/9/a.jpg", "/p/9/x.jpg", "/p/9/8/y.jpg", "/p/10/x.jpg"};
        QTest::newRow("a subfolder named before the files still after them")
            << QStringList{"/p/zz.jpg", "/p/a/b.jpg"} << QStringList{"/p/zz.jpg", "/p/a/b.jpg"};
        QTest::newRow("Japanese names")
            << QStringList{"/p/写真2.jpg", "/p/写真10.jpg", "/p/写真1.jpg"}
            << QStringList{"/p/写真1.jpg", "/p/写真2.jpg", "/p/写真10.jpg"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void sortAsWalked() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        for (const QLocale& locale :
             {QLocale(QLocale::Japanese, QLocale::Japan),
              QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
            QStringList sorted = paths;
            NaturalOrder(locale).sortAsWalked(sorted);
            QCOMPARE(sorted, expected);
        }
    }

    // A part of a list is sorted, the rest stays where it is.
    void sortsOnlyTheRange() {
        QStringList paths{"/q/b.jpg", "/p/3.jpg", "/p/1.jpg", "/q/a.jpg"};
        NaturalOrder().sortAsWalked(paths.begin() + 1, paths.begin() + 3);
        QCOMPARE(paths, (QStringList{"/q/b.jpg", "/p/1.jpg", "/p/3.jpg", "/q/a.jpg"}));
    }
};

QTEST_MAIN(TestNaturalOrder)
#include "tst_NaturalOrder.moc"
