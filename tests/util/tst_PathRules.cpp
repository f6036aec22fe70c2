#include "util/PathRules.h"

#include <QTest>

using namespace velkar;

class TestPathRules : public QObject {
    Q_OBJECT

private slots:
    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::newRow("mask") << "/p/q/*.JPG"
                              << "/p/q/"
                              << "*.JPG";
        QTest::newRow("folder") << "/p/q/"
                                << "/p/q/"
                                << "";
        QTest::newRow("bare") << "x.JPG"
                              << ""
                              << "x.JPG";
        QTest::newRow("root") << "/x"
                              << "/"
                              << "x";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QCOMPARE(directoryPart(path), dir);
        QCOMPARE(fileNamePart(path), name);
    }

    void fileBaseName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("two dots") << "/home/u/photo.sort.KVX"
                                  << "photo.sort";
        QTest::newRow("no dot") << "/home/u/README"
                                << "README";
        QTest::newRow("dot in folder only") << "/home/u.v/list"
                                            << "list";
        QTest::newRow("bare name") << "data.KVX"
                                   << "data";
        QTest::newRow("folder only") << "/home/u/"
                                     << "";
        QTest::newRow("japanese") << "/写真/表示.KVX"
                                  << "表示";
#ifndef Q_OS_WIN
        // Only the platform separator splits a path here.
        QTest::newRow("backslash is a character") << "/a/b\\c.txt"
                                                  << "b\\c";
#endif
    }
    void fileBaseName() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(velkar::fileBaseName(path), base);
    }
};

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_PathRules.moc"
