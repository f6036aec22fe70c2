#include "support/FileFixtures.h"
#include "util/PathList.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestPathList : public QObject {
    Q_OBJECT

private:
    TempTree m_tree;

private slots:
    void init() { QVERIFY(m_tree.make()); }
    void cleanup() { m_tree.drop(); }

    void pathList() {
        PathList list(QStringList{"/p/A.JPG", "/p/x"});
        QVERIFY(list.containsNoCase("/P/a.jpg"));
        QVERIFY(!list.appendUnique("/P/a.jpg"));
        QVERIFY(list.appendUnique("/p/b.jpg"));
        QVERIFY(!list.appendUnique("/p/B.JPG"));
        // Letter case beyond ASCII folds too.
        QVERIFY(list.appendUnique("/p/Ärger.jpg"));
        QVERIFY(!list.appendUnique("/p/ärger.JPG"));
        list.append("/p/x");
        QCOMPARE(list.items(),
                 (QStringList{"/p/A.JPG", "/p/x", "/p/b.jpg", "/p/Ärger.jpg", "/p/x"}));
    }

    void pathListAgreesWithPairwiseCheck() {
        // Enough entries to make the index grow several times; every path
        // in another letter case is then refused, every new one taken.
        PathList list;
        for (int i = 0; i < 2000; ++i)
            QVERIFY(list.appendUnique(QStringLiteral("/Photos/Trip/IMG_%1.JPG").arg(i)));
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(!list.appendUnique(QStringLiteral("/photos/trip/img_%1.jpg").arg(i)));
            QVERIFY(list.containsNoCase(QStringLiteral("/PHOTOS/TRIP/IMG_%1.JPG").arg(i)));
        }
        QVERIFY(!list.containsNoCase("/Photos/Trip/IMG_2000.JPG"));
        QCOMPARE(list.size(), 2000);

        // Letters outside the basic plane fold as QString::compare folds them.
        const QString upper = QString::fromUcs4(U"/p/\U00010400.jpg");
        const QString lower = QString::fromUcs4(U"/p/\U00010428.JPG");
        QCOMPARE(upper.compare(lower, Qt::CaseInsensitive), 0);
        PathList wide(QStringList{upper});
        QVERIFY(!wide.appendUnique(lower));
        QVERIFY(wide.appendUnique(QString::fromUcs4(U"/p/\U00010401.jpg")));
    }

    void keyOfFolderAndName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other"); // a full path to compare the key with
        QTest::addColumn<bool>("same");
        QTest::newRow("the same path") << "/p/Trip/"
                                       << "IMG_1.JPG"
                                       << "/p/Trip/IMG_1.JPG" << true;
        QTest::newRow("another letter case") << "/p/Trip/"
                                             << "IMG_1.JPG"
                                             << "/P/trip/img_1.jpg" << true;
        QTest::newRow("letters beyond ASCII")
            << QString::fromUtf8("/p/Ärger/") << QString::fromUtf8("Öl.jpg")
            << QString::fromUtf8("/P/ärger/öL.JPG") << true;
        QTest::newRow("letters outside the basic plane")
            << QString::fromUcs4(U"/p/\U00010400/") << QString::fromUcs4(U"\U00010401.jpg")
            << QString::fromUcs4(U"/p/\U00010428/\U00010429.JPG") << true;
        QTest::newRow("another name") << "/p/Trip/"
                                      << "IMG_1.JPG"
                                      << "/p/Trip/IMG_2.JPG" << false;
        QTest::newRow("the name in another folder") << "/p/Trip/"
                                                    << "IMG_1.JPG"
                                                    << "/p/Trap/IMG_1.JPG" << false;
        QTest::newRow("the parts split elsewhere") << "/p/Trip"
                                                   << "/IMG_1.JPG"
                                                   << "/p/Trip/IMG_1.JPG" << true;
    }

    void keyOfFolderAndName() {
        // A key built on from its folder's key is the key of the whole path:
        // the same path, equal to and hashed as the key made from the path.
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(bool, same);
        const CaseInsensitivePath key(CaseInsensitivePath(folder), name);
        const CaseInsensitivePath whole(folder + name);
        QCOMPARE(key.path(), folder + name);
        QVERIFY(key == whole);
        QCOMPARE(qHash(key, 7), qHash(whole, 7));
        const CaseInsensitivePath otherKey(other);
        QCOMPARE(key == otherKey, same);
        if (same)
            QCOMPARE(qHash(key, 7), qHash(otherKey, 7));

        // A list takes the key as it takes the path.
        PathList list(QStringList{other});
        QCOMPARE(list.appendUnique(key), !same);
        QCOMPARE(list.items().constLast(), same ? other : folder + name);
    }
};

QTEST_GUILESS_MAIN(TestPathList)
#include "tst_PathList.moc"
