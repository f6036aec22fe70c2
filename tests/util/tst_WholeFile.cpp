/*
 * Exercises the helpers that measure, read and replace whole files, against real files in a
 * temporary tree made before every slot and dropped after it. Writes must move the previous
 * content to the name backupName gives and leave no temporary file behind. A failed write, whether
 * from a full disk (simulated with a file size limit) or from a backup that cannot be made, must
 * leave both the file and its backup untouched. Reads and writes that fail throw IOError naming
 * the path, and a failed read leaves the caller's buffer as it was.
 */
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/Unprivileged.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

class TestWholeFile : public QObject {
    Q_OBJECT

private:
    // Each slot starts from the fresh, empty tree that init makes, which is what lets the file
    // counts and listings below be exact.
    TempTree m_tree;

private slots:
    void init() { QVERIFY(m_tree.make()); }
    void cleanup() { m_tree.drop(); }

    void lengthOfFiles() {
        makeFile(m_tree.at("five"), "12345");
        makeFile(m_tree.at("empty"));
        makeDir(m_tree.at("dir"));
        QCOMPARE(fileLength(m_tree.at("five")), 5);
        QCOMPARE(fileLength(m_tree.at("empty")), 0);
        // A folder and a missing path both report length 0 rather than an error. Only a file that
        // cannot be read throws, as the next slot shows.
        QCOMPARE(fileLength(m_tree.at("dir")), 0);
        QCOMPARE(fileLength(m_tree.at("missing")), 0);
    }

    void fileLengthUnreadable() {
        // A file with mode 0 is still readable to root, so the checks run only when user.ok()
        // holds and otherwise skip, giving user.why() as the reason.
        const Unprivileged user(m_tree.root());
        if (!user.ok())
            QSKIP(qPrintable(user.why()));
        makeFile(m_tree.at("secret"), "abc");
        QVERIFY(::chmod(QFile::encodeName(m_tree.at("secret")).constData(), 0) == 0);
        QVERIFY_THROWS_EXCEPTION(IOError, fileLength(m_tree.at("secret")));
        QByteArray out("unchanged");
        // The failed read leaves out exactly as it was, so the caller never sees part of the file.
        QVERIFY_THROWS_EXCEPTION(IOError, readWholeFile(m_tree.at("secret"), out));
        QCOMPARE(out, QByteArray("unchanged"));
    }

    void bakName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bak");
        // Only the last extension of the file name is replaced by .bak. A name without one gets
        // .bak appended, and a dot in a folder name does not count.
        QTest::newRow("extension") << "/d/numbers.KVM"
                                   << "/d/numbers.bak";
        QTest::newRow("dot in folder") << "/d.1/list"
                                       << "/d.1/list.bak";
        QTest::newRow("last dot") << "/d/a.b.KVM"
                                  << "/d/a.b.bak";
        QTest::newRow("bare") << "list"
                              << "list.bak";
    }
    void bakName() {
        QFETCH(QString, path);
        QFETCH(QString, bak);
        QCOMPARE(backupName(path), bak);
    }

    void writesThroughBackup() {
        makeFile(m_tree.at("x.KVM"), "previous");
        makeFile(m_tree.at("x.bak"), "older");
        // Each write moves the current content into x.bak, replacing the older backup. After the
        // three writes, x.bak therefore holds what the second write left behind.
        writeWholeFile(m_tree.at("x.KVM"), QByteArray("0,1,2"));
        QCOMPARE(contentOf(m_tree.at("x.KVM")), QByteArray("0,1,2"));
        QCOMPARE(contentOf(m_tree.at("x.bak")), QByteArray("previous"));

        // Every byte as given, zero bytes included, no line end added.
        const QByteArray binary("a\0b\r\n\xff", 6);
        writeWholeFile(m_tree.at("x.KVM"), binary);
        QCOMPARE(contentOf(m_tree.at("x.KVM")), binary);
        QCOMPARE(contentOf(m_tree.at("x.bak")), QByteArray("0,1,2"));

        writeWholeFile(m_tree.at("x.KVM"), QByteArray());
        QCOMPARE(contentOf(m_tree.at("x.KVM")), QByteArray());
        QCOMPARE(contentOf(m_tree.at("x.bak")), binary);

        // A new file makes no backup; no temporary file is left behind.
        writeWholeFile(m_tree.at("new.KVM"), "n");
        QCOMPARE(contentOf(m_tree.at("new.KVM")), QByteArray("n"));
        QVERIFY(!QFile::exists(m_tree.at("new.bak")));
        // The three files are x.KVM, x.bak and new.KVM. A leftover temporary file or a new.bak
        // would raise the count.
        QCOMPARE(QDir(m_tree.root()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        // Writing a ".bak" file itself replaces it whole.
        writeWholeFile(m_tree.at("x.bak"), "replaced");
        // Here backupName gives x.bak itself, so the file and its backup share one name, and the
        // new content must be what remains.
        QCOMPARE(contentOf(m_tree.at("x.bak")), QByteArray("replaced"));
    }

    // A full disk in the middle of the write: the file keeps its old
    // content, its backup stays as it was, and no temporary file is left.
    void failedWriteKeepsFileAndBackup_data() {
        QTest::addColumn<QByteArray>("backup"); // what x.bak holds before; null for none
        QTest::newRow("no backup yet") << QByteArray();
        QTest::newRow("older backup") << QByteArray("0,1,1,1");
    }
    void failedWriteKeepsFileAndBackup() {
        QFETCH(QByteArray, backup);
        makeFile(m_tree.at("x.KVM"), "0,1,2,3");
        if (!backup.isNull())
            makeFile(m_tree.at("x.bak"), backup);
        // The listing taken before the write is compared with the one taken after it, so any
        // temporary or backup file left by the failed write would show up.
        const QStringList before = QDir(m_tree.root()).entryList(QDir::Files | QDir::Hidden);

        // Under a 4096-byte size limit the 10000-byte write fails partway through. Where no such
        // limit can be set, the slot skips.
        FileSizeLimit diskFull(4096);
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        bool threw = false;
        try {
            writeWholeFile(m_tree.at("x.KVM"), QByteArray(10000, '9'));
        } catch (const IOError& e) {
            threw = true;
            QCOMPARE(e.path(), m_tree.at("x.KVM"));
        }
        // The limit is lifted before any check that could return early from the slot.
        diskFull.lift();

        QVERIFY(threw);
        QCOMPARE(contentOf(m_tree.at("x.KVM")), QByteArray("0,1,2,3"));
        // contentOf gives "<missing>" for a path that does not exist, so the row without a backup
        // also checks that the failed write created none.
        QCOMPARE(contentOf(m_tree.at("x.bak")), backup.isNull() ? QByteArray("<missing>") : backup);
        QCOMPARE(QDir(m_tree.root()).entryList(QDir::Files | QDir::Hidden), before);
    }

    // The backup is made before the new file takes the name: when it cannot
    // be made, the error says so and the file keeps its old content.
    void backupThatCannotBeMadeStopsTheWrite() {
        makeFile(m_tree.at("x.KVM"), "0,1,2,3");
        // A folder holding a file sits at the backup name, so the backup step fails before the new
        // content can take x.KVM's name.
        makeDir(m_tree.at("x.bak"));
        makeFile(m_tree.at("x.bak/inside"), "kept");

        try {
            writeWholeFile(m_tree.at("x.KVM"), "0,9,9,9");
            QFAIL("no error for a backup that cannot be made");
        } catch (const IOError& e) {
            // The error names the backup path, not the file being written.
            QCOMPARE(e.path(), m_tree.at("x.bak"));
        }
        QCOMPARE(contentOf(m_tree.at("x.KVM")), QByteArray("0,1,2,3"));
        QCOMPARE(contentOf(m_tree.at("x.bak/inside")), QByteArray("kept"));
        // The listing covers files only, so the x.bak folder is left out, and the single entry
        // shows that no temporary file remains.
        QCOMPARE(QDir(m_tree.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.KVM"});
    }

    void writeWholeFileErrors() {
        try {
            writeWholeFile(m_tree.at("nowhere/x.KVM"), "t");
            QFAIL("no error for a missing folder");
        } catch (const IOError& e) {
            QCOMPARE(e.path(), m_tree.at("nowhere/x.KVM"));
            QVERIFY(!e.systemMessage().isEmpty());
        }
        // A folder in the way is neither moved nor replaced.
        makeDir(m_tree.at("d.KVM"));
        // A folder with the target's name makes the write throw. Afterwards the folder is still a
        // folder, and no d.bak was made from it.
        QVERIFY_THROWS_EXCEPTION(IOError, writeWholeFile(m_tree.at("d.KVM"), "t"));
        QVERIFY(QFileInfo(m_tree.at("d.KVM")).isDir());
        QVERIFY(!QFile::exists(m_tree.at("d.bak")));
    }

    void readsWholeFiles() {
        makeFile(m_tree.at("empty"));
        // out starts non-empty to show that the read replaces its content instead of appending to
        // it.
        QByteArray out("x");
        readWholeFile(m_tree.at("empty"), out);
        QCOMPARE(out, QByteArray());

        // Embedded zero bytes and CR LF must come back unchanged, six bytes in all.
        const QByteArray binary("1\0\0002\r\n", 6);
        makeFile(m_tree.at("bin"), binary);
        readWholeFile(m_tree.at("bin"), out);
        QCOMPARE(out.size(), 6);
        QCOMPARE(out, binary);

        // A read-only file can be read.
        QVERIFY(::chmod(QFile::encodeName(m_tree.at("bin")).constData(), 0444) == 0);
        out.clear();
        // After the chmod to 0444 the file is still read in full.
        readWholeFile(m_tree.at("bin"), out);
        QCOMPARE(out, binary);
    }

    void readWholeFileErrors() {
        makeDir(m_tree.at("dir"));
        QByteArray out("unchanged");
        try {
            readWholeFile(m_tree.at("missing"), out);
            QFAIL("no error for a missing file");
        } catch (const IOError& e) {
            QCOMPARE(e.path(), m_tree.at("missing"));
            QVERIFY(!e.systemMessage().isEmpty());
        }
        QCOMPARE(out, QByteArray("unchanged"));
        // A folder is refused with IOError too, and out is again left as it was.
        QVERIFY_THROWS_EXCEPTION(IOError, readWholeFile(m_tree.at("dir"), out));
        QCOMPARE(out, QByteArray("unchanged"));
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_WholeFile.moc"
