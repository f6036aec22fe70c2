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
};

QTEST_GUILESS_MAIN(TestPathList)
#include "tst_PathList.moc"
