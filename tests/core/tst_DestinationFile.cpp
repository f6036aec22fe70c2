/*
 * Tests saving and loading a destination list, stored as the SendName and SendFolder keys of a
 * [Folder] section, through saveDestinationList, loadDestinationFile and destinationListTarget.
 * Each test gets a fresh temporary directory from init, which cleanup deletes, and builds its
 * paths with at(). Most tests write a file with saveDestinationList or makeFile, compare the raw
 * bytes with contentOf, then load the file into a JobModel and check its names and folders. The
 * other tests cover failures: a missing path or a directory returns false, an unreadable or
 * unwritable file throws IOError, and a save cut short by a file size limit leaves the old file
 * unchanged byte for byte.
 */
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingStatusSink.h"
#include "support/Unprivileged.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace velkar;
using namespace velkar::test;

class TestDestinationFile : public QObject {
    Q_OBJECT

private:
    // Replaced by init before every test, so no test sees another test's files; resetting it in
    // cleanup deletes the directory and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Absolute path inside the current test's temporary directory, so it is only usable between
    // init and cleanup.
    QString at(const QString& relative) const { return m_dir->filePath(relative); }
    // Program paths rooted at a "prog" subdirectory; the settings-target rows expect these to
    // resolve to prog/velkar.INI.
    ProgramPaths programPaths() const {
        return ProgramPaths(at(QStringLiteral("prog")), QStringLiteral("velkar"));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void listSurvivesSaveAndLoad_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QByteArray>("expectedFile");
        // The expected bytes show the format: CRLF line ends, values joined by commas, and a value
        // quoted when it holds a blank or a comma, as "A B" and "C,D" are here.
        QTest::newRow("a blank and a comma are quoted")
            << QStringList{"A B", "C,D"} << QStringList{"/a b/", "/c,d/"}
            << QByteArray("[Folder]\r\nSendName=\"A B\",\"C,D\"\r\n"
                          "SendFolder=\"/a b/\",\"/c,d/\"\r\n");
        // A lone empty name is written as "" so that it reads back as one empty entry, not as no
        // entries; the folder /x/ needs no quotes.
        QTest::newRow("one empty name")
            << QStringList{""} << QStringList{"/x/"}
            << QByteArray("[Folder]\r\nSendName=\"\"\r\nSendFolder=/x/\r\n");
        // Inner quotes are doubled, non-ASCII text is written as UTF-8 without quotes, and the
        // empty last name is quoted so the list keeps all three entries.
        QTest::newRow("quotes doubled, Japanese in UTF-8, empty last name")
            << QStringList{"say \"hi\"", "猫", ""} << QStringList{"/q/", "/ねこ/", "/e/"}
            << QByteArray("[Folder]\r\nSendName=\"say \"\"hi\"\"\",猫,\"\"\r\n"
                          "SendFolder=/q/,/ねこ/,/e/\r\n");
        // An empty list still writes both keys, each with an empty value.
        QTest::newRow("empty list") << QStringList{} << QStringList{}
                                    << QByteArray("[Folder]\r\nSendName=\r\nSendFolder=\r\n");
    }
    void listSurvivesSaveAndLoad() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, folders);
        QFETCH(QByteArray, expectedFile);
        const QString kvp = at(QStringLiteral("job.KVP"));
        saveDestinationList(kvp, names, folders);
        QCOMPARE(contentOf(kvp), expectedFile);

        JobModel job;
        // An existing destination is set first, so the checks below prove that loading replaces
        // the list rather than adding to it.
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        QVERIFY(loadDestinationFile(job, kvp));
        QCOMPARE(job.destinationNames(), names);
        QCOMPARE(job.destinationFolders(), folders);
        // After loading, the cancel entry with an empty folder comes first among the entries;
        // destinationNames leaves it out, since it equals the saved names alone.
        QCOMPARE(job.entryNames().first(), cancelEntryName());
        QCOMPARE(job.entryFolders().first(), QString());
    }

    // Without quotes a blank splits the value, so a hand-typed "A B" gives two names, matching the
    // two folders.
    void unquotedBlankWrittenByHandGivesTwoNames() {
        const QString kvp = at(QStringLiteral("hand.KVP"));
        makeFile(kvp, "[Folder]\r\nSendName=A B\r\nSendFolder=/a/,/b/\r\n");
        JobModel job;
        QVERIFY(loadDestinationFile(job, kvp));
        QCOMPARE(job.destinationNames(), (QStringList{"A", "B"}));
        QCOMPARE(job.destinationFolders(), (QStringList{"/a/", "/b/"}));
    }

    // Each row shows that a save rewrites only the SendName and SendFolder lines of [Folder] and
    // keeps comments, other keys and other sections where they were.
    void savingEditsOnlyTheFolderSection_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("missing file is created")
            << false << QByteArray() << QByteArray("[Folder]\r\nSendName=N\r\nSendFolder=/f/\r\n");
        QTest::newRow("key lines replaced in place, other lines kept")
            << true
            << QByteArray("; mine\r\n[Setting]\r\nAsRename=0\r\n[Folder]\r\nSendName=Old\r\n"
                          "Note=x\r\nSendFolder=/old/\r\n[Advanced]\r\nFileCount=5\r\n")
            << QByteArray("; mine\r\n[Setting]\r\nAsRename=0\r\n[Folder]\r\nSendName=N\r\n"
                          "Note=x\r\nSendFolder=/f/\r\n[Advanced]\r\nFileCount=5\r\n");
        // The old text has a bare LF and no final line end; the result uses CRLF throughout and
        // puts a blank line before the new section.
        QTest::newRow("section added after the others")
            << true << QByteArray("[Setting]\nAsRename=0")
            << QByteArray(
                   "[Setting]\r\nAsRename=0\r\n\r\n[Folder]\r\nSendName=N\r\nSendFolder=/f/\r\n");
        // A key missing from [Folder] is inserted after the section's last key line, ahead of the
        // blank line that ends the section.
        QTest::newRow("missing keys go inside the section, before its blank lines")
            << true << QByteArray("[Folder]\r\nSendName=Old\r\n\r\n[Setting]\r\nAsRename=0\r\n")
            << QByteArray("[Folder]\r\nSendName=N\r\nSendFolder=/f/\r\n\r\n[Setting]\r\n"
                          "AsRename=0\r\n");
        // The reader only finds [Folder] and SendName= spelled exactly, so a
        // header or key in other letter case gets a section of its own.
        QTest::newRow("header in other letter case")
            << true << QByteArray("[folder]\r\nSendName=Old\r\n")
            << QByteArray("[folder]\r\nSendName=Old\r\n\r\n[Folder]\r\nSendName=N\r\n"
                          "SendFolder=/f/\r\n");
        // The lower-case key is kept as an unrelated line, and SendName is added within the same
        // section.
        QTest::newRow("key in other letter case")
            << true << QByteArray("[Folder]\r\nsendname=Old\r\n")
            << QByteArray("[Folder]\r\nsendname=Old\r\nSendName=N\r\nSendFolder=/f/\r\n");
        // A later duplicate [Folder] section is left exactly as it was.
        QTest::newRow("only the first [Folder] section is edited")
            << true << QByteArray("[Folder]\r\nSendName=A\r\n[Folder]\r\nSendFolder=/b/\r\n")
            << QByteArray("[Folder]\r\nSendName=N\r\nSendFolder=/f/\r\n[Folder]\r\n"
                          "SendFolder=/b/\r\n");
    }
    void savingEditsOnlyTheFolderSection() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString ini = at(QStringLiteral("velkar.INI"));
        if (exists)
            makeFile(ini, before);
        saveDestinationList(ini, {QStringLiteral("N")}, {QStringLiteral("/f/")});
        QCOMPARE(contentOf(ini), after);

        // Loading each result back shows that whatever surrounded the section, the edited file
        // still yields just the saved list.
        JobModel job;
        QVERIFY(loadDestinationFile(job, ini));
        QCOMPARE(job.destinationNames(), QStringList{"N"});
        QCOMPARE(job.destinationFolders(), QStringList{"/f/"});
    }

    void shiftJisFileIsReadAndRewrittenInUtf8() {
        const QString kvp = at(QStringLiteral("sjis.KVP"));
        const QString text =
            QStringLiteral("; 振り分け先\r\n[Folder]\r\nSendName=ねこ,\"い ぬ\"\r\n"
                           "SendFolder=/仕分け/ねこ/,/仕分け/いぬ/\r\n");
        // The file is written in Shift_JIS, so loading has to detect that encoding rather than
        // read the bytes as UTF-8.
        makeFile(kvp, encodeShiftJis(text));
        JobModel job;
        QVERIFY(loadDestinationFile(job, kvp));
        QCOMPARE(job.destinationNames(), (QStringList{"ねこ", "い ぬ"}));
        QCOMPARE(job.destinationFolders(), (QStringList{"/仕分け/ねこ/", "/仕分け/いぬ/"}));

        saveDestinationList(kvp, job.destinationNames(), job.destinationFolders());
        // The whole text comes back as UTF-8, the comment line included, so the save re-encodes
        // the lines it keeps rather than copying their old bytes.
        QCOMPARE(contentOf(kvp), text.toUtf8());
    }

    // Rows: the data file name takes the destination file's stem as spelled, with a KVX extension,
    // unless a file with that name in lower case already exists.
    void loadSendFileNamesTheDataFile_data() {
        QTest::addColumn<QString>("kvpName");
        QTest::addColumn<QString>("existingKvx");
        QTest::addColumn<QString>("expectedDataFile");
        QTest::newRow("no data file yet") << "x.kvp"
                                          << ""
                                          << "x.KVX";
        QTest::newRow("data file in lower case") << "x.kvp"
                                                 << "x.kvx"
                                                 << "x.kvx";
        QTest::newRow("stem kept as spelled") << "Job.KVP"
                                              << ""
                                              << "Job.KVX";
    }
    void loadSendFileNamesTheDataFile() {
        QFETCH(QString, kvpName);
        QFETCH(QString, existingKvx);
        QFETCH(QString, expectedDataFile);
        // Besides the list, the file carries [Setting] and [Advanced] values, which loading must
        // apply to job.settings and job.options.
        makeFile(at(kvpName), "[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n"
                              "[Setting]\r\nJPEGScale=2\r\n[Advanced]\r\nNumberSend=1\r\n");
        if (!existingKvx.isEmpty())
            makeFile(at(existingKvx));
        JobModel job;
        // A file list set beforehand checks that loading a destination file does not clear the
        // files already chosen.
        job.replaceFiles({QStringLiteral("/in/a.jpg")});
        QVERIFY(loadDestinationFile(job, at(kvpName)));
        QCOMPARE(job.dataFileName(), at(expectedDataFile));
        QCOMPARE(job.destinationNames(), QStringList{"A"});
        QCOMPARE(job.settings.jpegScale, quint8(2));
        QVERIFY(job.options.numberSend);
        QCOMPARE(job.files(), QStringList{"/in/a.jpg"}); // the file list stays
    }

    void missingSendFileChangesNothing() {
        JobModel job;
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        job.setDataFileName(at(QStringLiteral("job.kvx")));
        QDir().mkpath(at(QStringLiteral("dir.KVP")));
        // A path that does not exist and a directory named like a destination file must both be
        // rejected.
        for (const QString& name : {QStringLiteral("none.KVP"), QStringLiteral("dir.KVP")}) {
            // Both cases return false instead of throwing, and the destinations and data file name
            // stay as they were.
            QVERIFY(!loadDestinationFile(job, at(name)));
            QCOMPARE(job.destinationNames(), QStringList{"Old"});
            QCOMPARE(job.dataFileName(), at(QStringLiteral("job.kvx")));
        }
    }

    void unreadableFilesAreErrorsAndKeepEverything() {
        // When user.ok() is false the test is skipped with the reason from why().
        const Unprivileged user(m_dir->path());
        if (!user.ok())
            QSKIP(qPrintable(user.why()));
        const QString kvp = at(QStringLiteral("locked.KVP"));
        const QByteArray content("[Folder]\r\nSendName=New\r\nSendFolder=/new/\r\n[Setting]\r\n");
        makeFile(kvp, content);
        // Only write permission is left for the owner, so the file exists but cannot be read.
        QVERIFY(QFile::setPermissions(kvp, QFileDevice::WriteOwner));

        JobModel job;
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        // Unlike a missing file, an unreadable one throws IOError; the old destinations stay, and
        // the data file name stays empty.
        QVERIFY_THROWS_EXCEPTION(IOError, loadDestinationFile(job, kvp));
        QCOMPARE(job.destinationNames(), QStringList{"Old"});
        QCOMPARE(job.dataFileName(), QString());

        // Saving to the same unreadable file throws as well, and the file must come through
        // untouched.
        QVERIFY_THROWS_EXCEPTION(IOError, saveDestinationList(kvp, {"N"}, {"/n/"}));
        // Read permission is restored only so that contentOf can prove the bytes are unchanged.
        QVERIFY(QFile::setPermissions(kvp, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(contentOf(kvp), content);
    }

    // The disk fills up while a list is saved: the save fails with the
    // file's name and the destination file keeps every byte.
    void failedSaveKeepsTheFile() {
        const QString kvp = at(QStringLiteral("job.KVP"));
        const QByteArray before("[Folder]\r\nSendName=a\r\nSendFolder=/d/a/\r\n");
        makeFile(kvp, before);
        QStringList names;
        QStringList folders;
        // 200 entries with folders of about 35 characters each make a list far longer than the
        // 4096-byte limit, so the write must hit it.
        for (int i = 0; i < 200; ++i) {
            names << QStringLiteral("destination %1").arg(i);
            folders << QStringLiteral("/pictures/sorted/destination %1/").arg(i);
        }

        // Caps the size of written files at 4096 bytes until lift is called; the test is skipped
        // when no such limit can be set.
        FileSizeLimit diskFull(4096);
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        bool threw = false;
        try {
            saveDestinationList(kvp, names, folders);
        } catch (const IOError& e) {
            threw = true;
            QCOMPARE(e.path(), kvp);
        }
        // The limit is lifted before the remaining checks, which read and list files.
        diskFull.lift();

        QVERIFY(threw);
        QCOMPARE(contentOf(kvp), before);
        // Listing hidden files too shows that the failed save left no temporary or partial file
        // beside job.KVP.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"job.KVP"});
    }

    void savingRefusesLineBreaks() {
        const QString ini = at(QStringLiteral("velkar.INI"));
        makeFile(ini, "[Folder]\r\nSendName=Old\r\n");
        // A line break inside a value would split a line of the file, so the save throws Error and
        // the file keeps its old bytes.
        QVERIFY_THROWS_EXCEPTION(Error, saveDestinationList(ini, {"A"}, {"/a\n/"}));
        QCOMPARE(contentOf(ini), QByteArray("[Folder]\r\nSendName=Old\r\n"));
    }

    // Rows: with no data file the list goes to the program's settings file; otherwise to the KVP
    // beside the data file, reusing an existing one spelled in other letter case.
    void listIsSavedBesideTheDataFileOrInTheSettings_data() {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("existingKvp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no data file: the program's settings file") << ""
                                                                   << ""
                                                                   << "prog/velkar.INI";
        QTest::newRow("data file: its destination file") << "job.kvx"
                                                         << ""
                                                         << "job.KVP";
        QTest::newRow("an existing one in other letter case") << "job.kvx"
                                                              << "job.kvp"
                                                              << "job.kvp";
    }
    void listIsSavedBesideTheDataFileOrInTheSettings() {
        QFETCH(QString, dataFile);
        QFETCH(QString, existingKvp);
        QFETCH(QString, expected);
        if (!existingKvp.isEmpty())
            makeFile(at(existingKvp));
        JobModel job;
        if (!dataFile.isEmpty())
            job.setDataFileName(at(dataFile));
        // destinationListTarget only computes the path; nothing is written, so the file need not
        // exist.
        QCOMPARE(destinationListTarget(job, programPaths()), at(expected));
    }
};

QTEST_GUILESS_MAIN(TestDestinationFile)
#include "tst_DestinationFile.moc"
