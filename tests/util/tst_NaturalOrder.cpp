// The order a person reads a folder in: numbers as numbers, letter case
// ignored, a folder's own files before its subfolders, in the collation of
// the window's language.

#include "util/NaturalOrder.h"

#include <QCollator>
#include <QTest>

#include <algorithm>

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

    // Names of one folder are compared by their numbers alone where the
    // text before the numbers is the same: the order must still be exactly
    // the collator's. Names built from prefixes, numbers (with and without
    // leading zeros, past 18 digits, in fullwidth digits) and suffixes that
    // make each such case, against a sort by QCollator::compare itself.
    void sameOrderAsTheCollator() {
        const QStringList prefixes{"IMG_", "img_", "IMG", "IMG-", "IMG_E", "a", "", "é", "_"};
        const QStringList numbers{"1",
                                  "2",
                                  "01",
                                  "001",
                                  "9",
                                  "10",
                                  "0010",
                                  "12345678901234567890",
                                  "12345678901234567891",
                                  "１２",
                                  "２"};
        const QStringList suffixes{".JPG", ".jpg", ".HEIC", "_1.JPG", "a.png", "", " (2).jpg"};
        QStringList names;
        for (const QString& p : prefixes)
            for (const QString& n : numbers)
                for (const QString& x : suffixes)
                    names.append(p + n + x);
        names.append({"IMG_.JPG", "IMG.JPG", "readme", "1", "1a2", "a1b2", "a1b10"});
        for (const QLocale& locale : {QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()}) {
            QCollator collator(locale.language() == QLocale::C
                                   ? QLocale(QLocale::English, QLocale::UnitedStates)
                                   : locale);
            collator.setNumericMode(true);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            QStringList expected;
            for (const QString& n : std::as_const(names))
                expected.append(QStringLiteral("/p/") + n);
            std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                const int order = collator.compare(a.mid(3), b.mid(3));
                return order != 0 ? order < 0 : a < b;
            });
            QStringList sorted = expected;
            std::reverse(sorted.begin(), sorted.end());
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
