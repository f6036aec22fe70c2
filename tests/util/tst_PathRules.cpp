/*
 * Checks how directoryPart and fileNamePart split a path string, using a table of paths, each
 * paired with the folder part and the name part that the two functions must return.
 */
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
        // The folder part keeps its trailing separator. So in every row, the folder part followed
        // by the name part gives back the original path, and an empty path splits into two empty
        // parts.
        QTest::newRow("mask") << "/p/q/*.JPG"
                              << "/p/q/"
                              << "*.JPG";
        QTest::newRow("folder") << "/p/q/"
                                << "/p/q/"
                                << "";
        QTest::newRow("bare") << "x.JPG"
                              << ""
                              << "x.JPG";
        // The root separator stays with the folder part, so "/x" splits into "/" and "x".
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
};

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_PathRules.moc"
