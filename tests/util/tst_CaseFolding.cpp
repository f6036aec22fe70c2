/*
 * Tests CaseFolding, which asks a given function whether a folder folds letter case and keeps each
 * answer, and folderFoldsCase, which answers that question for a real folder. Each test gets a
 * fresh temporary tree from init and loses it in cleanup. A FAT volume is used where one can be
 * mounted; otherwise that test is skipped.
 */
#include "support/FatVolume.h"
#include "support/FileFixtures.h"
#include "util/CaseFolding.h"

#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace velkar;
using namespace velkar::test;

class TestCaseFolding : public QObject {
    Q_OBJECT

private:
    TempTree m_tree;

private slots:
    void init() { QVERIFY(m_tree.make()); }
    void cleanup() { m_tree.drop(); }

    void answersAreKeptPerFolder() {
        // A walk asks of every file; the disk is asked once per folder.
        QStringList asked;
        // The function notes every folder it is asked about and answers true only for folders
        // under /media/card/.
        CaseFolding folding([&](const QString& folder) {
            asked << folder;
            return folder.startsWith(QStringLiteral("/media/card/"));
        });
        QVERIFY(!folding.foldsNamesIn("/home/u/"));
        QVERIFY(folding.foldsNamesIn("/media/card/DCIM/"));
        QVERIFY(!folding.foldsNamesIn("/home/u/"));
        QVERIFY(folding.foldsNamesIn("/media/card/DCIM/"));
        QVERIFY(folding.foldsNamesIn("/media/card/"));
        // Five questions name three folders, and each is asked once, in the order first met; the
        // repeats are answered from what was kept.
        QCOMPARE(asked, (QStringList{"/home/u/", "/media/card/DCIM/", "/media/card/"}));
        // Only the folders that answered true are kept as folding.
        QCOMPARE(folding.foldingFolders(), (QSet<QString>{"/media/card/DCIM/", "/media/card/"}));
    }

    void folderOfThisSystemAnswersAsItBehaves() {
        // Whatever the temporary folder's file system is, the answer agrees
        // with what it does: two names in different letter case are two
        // files exactly where it keeps case.
        makeFile(m_tree.at("a.jpg"), "lower");
        makeFile(m_tree.at("A.JPG"), "upper");
        struct stat lower;
        struct stat upper;
        QCOMPARE(::stat(QFile::encodeName(m_tree.at("a.jpg")).constData(), &lower), 0);
        QCOMPARE(::stat(QFile::encodeName(m_tree.at("A.JPG")).constData(), &upper), 0);
        // Where case is kept, the two names are two files with different inodes. Where it folds,
        // the second makeFile wrote into the first file, so both stats give one inode.
        const bool twoFiles = lower.st_ino != upper.st_ino;
        QCOMPARE(folderFoldsCase(m_tree.root()), !twoFiles);
        // A folder that does not exist answers false.
        QVERIFY(!folderFoldsCase(m_tree.at("missing/")));
    }

    void fatVolumeFolds() {
        FatVolume volume;
        QString why;
        // Mounting may not be possible where the test runs, so the test is skipped with the reason
        // mount gives.
        if (!volume.mount(why))
            QSKIP(qPrintable(why));
        makeFile(volume.path() + QStringLiteral("DCIM/a.jpg"), "x");
        // On FAT the upper-case name finds the file made under the lower-case one.
        QVERIFY(QFileInfo::exists(volume.path() + QStringLiteral("DCIM/A.JPG")));
        QVERIFY(folderFoldsCase(volume.path()));
        QVERIFY(folderFoldsCase(volume.path() + QStringLiteral("DCIM/")));
    }
};

QTEST_GUILESS_MAIN(TestCaseFolding)
#include "tst_CaseFolding.moc"
