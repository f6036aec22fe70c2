#include "support/FileFixtures.h"
#include "util/CaseFolding.h"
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

    void sameFile_data() {
        QTest::addColumn<bool>("folds"); // every folder's file system folds case
        QTest::newRow("file system keeps case") << false;
        QTest::newRow("file system folds case") << true;
    }
    void sameFile() {
        // Names that differ only in letter case are two files unless the
        // file system folds case; the same path is one file either way.
        QFETCH(bool, folds);
        CaseFolding folding([&](const QString&) { return folds; });
        PathList list;
        list.setCaseFolding(&folding);
        list.append("/p/A.JPG");
        list.append("/p/x");
        QCOMPARE(list.contains("/p/a.jpg"), folds);
        QVERIFY(list.contains("/p/A.JPG"));
        QCOMPARE(list.appendUnique("/p/a.jpg"), !folds);
        QVERIFY(!list.appendUnique("/p/A.JPG"));
        QVERIFY(list.appendUnique("/p/b.jpg"));
        QCOMPARE(list.appendUnique("/p/B.JPG"), !folds);
        // Letter case beyond ASCII folds too.
        QVERIFY(list.appendUnique("/p/Ärger.jpg"));
        QCOMPARE(list.appendUnique("/p/ärger.JPG"), !folds);
        list.append("/p/x");
        const QStringList folded{"/p/A.JPG", "/p/x", "/p/b.jpg", "/p/Ärger.jpg", "/p/x"};
        const QStringList kept{"/p/A.JPG", "/p/x",         "/p/a.jpg",     "/p/b.jpg",
                               "/p/B.JPG", "/p/Ärger.jpg", "/p/ärger.JPG", "/p/x"};
        QCOMPARE(list.items(), folds ? folded : kept);
    }

    void foldingIsDecidedPerFolder() {
        // A card mounted inside a home folder: only names in the card's
        // folder fold, and each folder is asked once.
        QStringList asked;
        CaseFolding folding([&](const QString& folder) {
            asked << folder;
            return folder == QStringLiteral("/home/u/card/");
        });
        PathList list;
        list.setCaseFolding(&folding);
        QVERIFY(list.appendUnique("/home/u/card/IMG_1.JPG"));
        QVERIFY(!list.appendUnique("/home/u/card/img_1.jpg"));
        QVERIFY(list.appendUnique("/home/u/IMG_1.JPG"));
        QVERIFY(list.appendUnique("/home/u/img_1.jpg"));
        QCOMPARE(asked, (QStringList{"/home/u/card/", "/home/u/"}));
        QCOMPARE(folding.foldingFolders(), QSet<QString>{"/home/u/card/"});
        // Without any answers a list keeps case.
        PathList plain(QStringList{"/p/A.JPG"});
        QVERIFY(plain.appendUnique("/p/a.jpg"));
    }

    void pathListAgreesWithPairwiseCheck() {
        // Enough entries to make the index grow several times; every path
        // in another letter case is then refused, every new one taken.
        CaseFolding folding([](const QString&) { return true; });
        PathList list;
        list.setCaseFolding(&folding);
        for (int i = 0; i < 2000; ++i)
            QVERIFY(list.appendUnique(QStringLiteral("/Photos/Trip/IMG_%1.JPG").arg(i)));
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(!list.appendUnique(QStringLiteral("/photos/trip/img_%1.jpg").arg(i)));
            QVERIFY(list.contains(QStringLiteral("/PHOTOS/TRIP/IMG_%1.JPG").arg(i)));
        }
        QVERIFY(!list.contains("/Photos/Trip/IMG_2000.JPG"));
        QCOMPARE(list.size(), 2000);

        // Letters outside the basic plane fold as QString::compare folds them.
        const QString upper = QString::fromUcs4(U"/p/\U00010400.jpg");
        const QString lower = QString::fromUcs4(U"/p/\U00010428.JPG");
        QCOMPARE(upper.compare(lower, Qt::CaseInsensitive), 0);
        PathList wide;
        wide.setCaseFolding(&folding);
        wide.append(upper);
        QVERIFY(!wide.appendUnique(lower));
        QVERIFY(wide.appendUnique(QString::fromUcs4(U"/p/\U00010401.jpg")));
    }

    void keyOfFolderAndName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other"); // a full path to compare the key with
        QTest::addColumn<bool>("folds");    // both keys lie where case folds
        QTest::addColumn<bool>("same");
        QTest::newRow("the same path") << "/p/Trip/"
                                       << "IMG_1.JPG"
                                       << "/p/Trip/IMG_1.JPG" << false << true;
        QTest::newRow("another letter case, folded") << "/p/Trip/"
                                                     << "IMG_1.JPG"
                                                     << "/P/trip/img_1.jpg" << true << true;
        QTest::newRow("another letter case, kept") << "/p/Trip/"
                                                   << "IMG_1.JPG"
                                                   << "/p/Trip/img_1.jpg" << false << false;
        QTest::newRow("letters beyond ASCII")
            << QString::fromUtf8("/p/Ärger/") << QString::fromUtf8("Öl.jpg")
            << QString::fromUtf8("/P/ärger/öL.JPG") << true << true;
        QTest::newRow("letters outside the basic plane")
            << QString::fromUcs4(U"/p/\U00010400/") << QString::fromUcs4(U"\U00010401.jpg")
            << QString::fromUcs4(U"/p/\U00010428/\U00010429.JPG") << true << true;
        QTest::newRow("another name") << "/p/Trip/"
                                      << "IMG_1.JPG"
                                      << "/p/Trip/IMG_2.JPG" << true << false;
        QTest::newRow("the name in another folder") << "/p/Trip/"
                                                    << "IMG_1.JPG"
                                                    << "/p/Trap/IMG_1.JPG" << true << false;
        QTest::newRow("the parts split elsewhere") << "/p/Trip"
                                                   << "/IMG_1.JPG"
                                                   << "/p/Trip/IMG_1.JPG" << false << true;
    }

    void keyOfFolderAndName() {
        // A key built on from its folder's key is the key of the whole path:
        // the same path, equal to and hashed as the key made from the path.
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(bool, folds);
        QFETCH(bool, same);
        const PathKey key(PathKey(folder), name, folds);
        const PathKey whole(folder + name, folds);
        QCOMPARE(key.path(), folder + name);
        QVERIFY(key == whole);
        QCOMPARE(qHash(key, 7), qHash(whole, 7));
        const PathKey otherKey(other, folds);
        QCOMPARE(key == otherKey, same);
        if (same)
            QCOMPARE(qHash(key, 7), qHash(otherKey, 7));
        // Where only one side folds, only the same path is the same file.
        QCOMPARE(key == PathKey(other, !folds), other == folder + name);

        // A list takes the key as it takes the path.
        CaseFolding folding([&](const QString&) { return folds; });
        PathList list;
        list.setCaseFolding(&folding);
        list.append(other);
        QCOMPARE(list.appendUnique(key), !same);
        QCOMPARE(list.items().constLast(), same ? other : folder + name);
    }
};

QTEST_GUILESS_MAIN(TestPathList)
#include "tst_PathList.moc"
