// Loading a data file: the rules for hand-written files, the destination
// file beside it, missing files, relative paths; and the two parts a load is
// made of, the reading on a worker and the job taking what was read.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusTexts.h"
#include "support/DataFileFolder.h"
#include "support/FileFixtures.h"
#include "support/RecordingStatusSink.h"
#include "support/Unprivileged.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velkar;
using namespace velkar::test;

// m_dir and at() come from DataFileFolder; each slot checks what a load puts into a JobModel or
// leaves in it.
class TestDataFileLoad : public QObject, DataFileFolder {
    Q_OBJECT

private:
    // The state fillJob gives a job: one kept file assigned to /old/, current 0, one destination
    // Old, data file previous.kvx and auto-save on; failed, refused and stopped loads must leave
    // exactly this.
    void verifyJobAsFilled(const JobModel& job) {
        QCOMPARE(job.files(), QStringList{at(QStringLiteral("kept.jpg"))});
        QCOMPARE(job.assignments(), QStringList{QStringLiteral("/old/")});
        QCOMPARE(job.currentIndex(), 0);
        QCOMPARE(job.destinationNames(), QStringList{QStringLiteral("Old")});
        QCOMPARE(job.dataFileName(), at(QStringLiteral("previous.kvx")));
        QVERIFY(job.autoSaveEnabled());
    }

private slots:
    // A fresh folder for every function and data row; resetting it in cleanup deletes it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // Hand-written files. {n} stands for fixture file n, {dir} for a folder.
    void loadRules_data() {
        // Columns: the file's lines, the line end used between them, whether one follows the last
        // line, the fixtures that exist, the fixtures expected after loading in order, their
        // folders, and the expected current index.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("endAfterLast");
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QList<int>>("expectedFiles");
        QTest::addColumn<QStringList>("expectedFolders");
        QTest::addColumn<int>("expectedPosition");
        const QString crlf = QStringLiteral("\r\n");
        const QStringList fiveFiles{"CurrentPosition=2", "{0}", "{1}", "{2}", "{3}", "{4}"};
        // Position 2 names {2}; once {0} is dropped, {2} stands at index 1, so the current moves
        // with its file.
        QTest::newRow("first file deleted: current moves down with its file")
            << fiveFiles << crlf << true << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4}
            << QStringList{"", "", "", ""} << 1;
        // {2} is gone, so the current falls to the entry before it, {1}, now at index 1.
        QTest::newRow("current file missing: the one before")
            << fiveFiles << crlf << true << QList<int>{0, 1, 3, 4} << QList<int>{0, 1, 3, 4}
            << QStringList{"", "", "", ""} << 1;
        // Nothing stands before a missing first entry, so the first unassigned one, {2} at index
        // 1, becomes current.
        QTest::newRow("current first file missing: first unassigned")
            << QStringList{"CurrentPosition=0", "{0}", "\"{1}\",\"/d/\"", "{2}"} << crlf << true
            << QList<int>{1, 2} << QList<int>{1, 2} << QStringList{"/d/", ""} << 1;
        // -1 names no entry, so the first unassigned one, {1} at index 1, is taken.
        QTest::newRow("position -1: first unassigned")
            << QStringList{"CurrentPosition=-1", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("position -1, all assigned: none")
            << QStringList{"CurrentPosition=-1", "\"{0}\",\"/d/\"", "\"{1}\",\"/e/\""} << crlf
            << true << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", "/e/"} << -1;
        // Index 2 of two entries is out of range.
        QTest::newRow("position equal to the count: first unassigned")
            << QStringList{"CurrentPosition=2", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        // Position 3 is in range for four listed entries; {3} is missing, so {2}, the one before,
        // is current at index 2, whereas against the three that remain 3 would be out of range and
        // give index 0.
        QTest::newRow("position checked against the count before files are dropped")
            << QStringList{"CurrentPosition=3", "{0}", "{1}", "{2}", "{3}"} << crlf << true
            << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << QStringList{"", "", ""} << 2;
        QTest::newRow("negative position below -1: first unassigned")
            << QStringList{"CurrentPosition=-7", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("no position line")
            << QStringList{"\"{0}\",\"/d/\"", "{1}"} << crlf << true << QList<int>{0, 1}
            << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        // x1 does not parse as an integer.
        QTest::newRow("position not an integer counts as -1")
            << QStringList{"CurrentPosition=x1", "\"{0}\",\"/d/\"", "{1}", "{2}"} << crlf << true
            << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << QStringList{"/d/", "", ""} << 1;
        // The lower-case line is taken as a path, finds no file and is dropped; with no position,
        // the first unassigned file, index 0, is current.
        QTest::newRow("position line in other letter case is a missing file")
            << QStringList{"currentposition=1", "{0}", "{1}"} << crlf << true << QList<int>{0, 1}
            << QList<int>{0, 1} << QStringList{"", ""} << 0;
        // With a blank after the comma no folder is read, so {0} loads unassigned.
        QTest::newRow("comma and blank between fields: unassigned")
            << QStringList{"CurrentPosition=0", "\"{0}\", \"/d/\""} << crlf << true << QList<int>{0}
            << QList<int>{0} << QStringList{""} << 0;
        // The whole line is one path that names no file; position 1 still follows {1}, now at
        // index 0.
        QTest::newRow("unquoted line with a comma is dropped")
            << QStringList{"CurrentPosition=1", "{0},/d/", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{1} << QStringList{""} << 0;
        // Neither the empty line nor the folder becomes an entry; only {0} remains, and it is
        // current.
        QTest::newRow("empty lines and a folder are dropped")
            << QStringList{"CurrentPosition=2", "", "{dir}", "{0}"} << crlf << true << QList<int>{0}
            << QList<int>{0} << QStringList{""} << 0;
        // LF alone ends lines as well as CR LF does.
        QTest::newRow("LF line ends")
            << QStringList{"CurrentPosition=1", "\"{0}\",\"/d/\"", "{1}"} << QString("\n") << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        // The last line has no end after it and is still read.
        QTest::newRow("CR line ends, none after the last")
            << QStringList{"CurrentPosition=1", "\"{0}\",\"/d/\"", "{1}"} << QString("\r") << false
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        // {5} has a quote, doubled in the line, and the folder's doubled quotes read back as
        // single ones.
        QTest::newRow("doubled quotes read as one")
            << QStringList{"CurrentPosition=0", "\"{5}\",\"/d/\"\"x\"\"/\""} << crlf << true
            << QList<int>{5} << QList<int>{5} << QStringList{"/d/\"x\"/"} << 0;
        // A second field with no closing quote still gives the folder /d/.
        QTest::newRow("unclosed second field runs to the end of the line")
            << QStringList{"CurrentPosition=0", "\"{0}\",\"/d/"} << crlf << true << QList<int>{0}
            << QList<int>{0} << QStringList{"/d/"} << 0;
    }

    void loadRules() {
        QFETCH(QStringList, lines);
        QFETCH(QString, lineEnd);
        QFETCH(bool, endAfterLast);
        QFETCH(QList<int>, existing);
        QFETCH(QList<int>, expectedFiles);
        QFETCH(QStringList, expectedFolders);
        QFETCH(int, expectedPosition);

        // Fixture 5 has a quote in its name; in a line it is doubled.
        auto fixture = [&](int n) {
            return n == 5 ? at(QStringLiteral("in/q\"5.jpg")) : fixtureFile(n);
        };
        // Only the listed fixtures are created; the others stay in the file but have no file.
        for (int n : existing)
            makeFile(fixture(n));
        QString text;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            QString line = lines.at(k);
            // A placeholder inside quotes gets its quotes doubled, as the writer would; a bare one
            // is put in unchanged.
            for (int n = 0; n <= 5; ++n) {
                QString path = fixture(n);
                if (line.contains(QStringLiteral("\"{%1}\"").arg(n)))
                    path.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                line.replace(QStringLiteral("{%1}").arg(n), path);
            }
            line.replace(QStringLiteral("{dir}"), at(QStringLiteral("in")));
            // Line ends go between lines, and after the last only when endAfterLast is set.
            if (k > 0)
                text += lineEnd;
            text += line;
        }
        if (endAfterLast)
            text += lineEnd;
        const QString kvx = at(QStringLiteral("hand.kvx"));
        makeFile(kvx, text.toUtf8());

        QStringList expected;
        for (int n : expectedFiles)
            expected.append(fixture(n));
        JobModel job;
        MemoryStatusSink status;
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);
        QCOMPARE(job.files(), expected);
        QCOMPARE(job.assignments(), expectedFolders);
        QCOMPARE(job.currentIndex(), expectedPosition);
        QCOMPARE(result.position, expectedPosition);
    }

    // A data file and a destination file in Shift JIS must load with the same names UTF-8 would
    // give, the quoted destination name keeping its blank.
    void shiftJisFileFromAnotherSystem() {
        const QStringList files =
            touchAll({QStringLiteral("猫の写真.jpg"), QStringLiteral("表示ソフト.jpg")});
        const QString text = QStringLiteral("CurrentPosition=1\r\n\"") + files.at(0) +
                             QStringLiteral("\",\"/仕分け/ねこ/\"\r\n") + files.at(1) +
                             QStringLiteral("\r\n");
        const QByteArray sjis = encodeShiftJis(text);
        QVERIFY(sjis != text.toUtf8()); // really the other encoding
        const QString kvx = at(QStringLiteral("sjis.kvx"));
        makeFile(kvx, sjis);
        makeFile(at(QStringLiteral("sjis.KVP")),
                 encodeShiftJis(QStringLiteral("[Folder]\r\nSendName=ねこ,\"い ぬ\"\r\n"
                                               "SendFolder=/仕分け/ねこ/,/仕分け/いぬ/\r\n")));

        JobModel job;
        MemoryStatusSink status;
        loadDataFile(job, kvx, programPaths(), status);
        QCOMPARE(job.files(), files);
        QCOMPARE(job.assignments(), (QStringList{QStringLiteral("/仕分け/ねこ/"), QString()}));
        QCOMPARE(job.currentIndex(), 1);
        QCOMPARE(job.destinationNames(),
                 (QStringList{QStringLiteral("ねこ"), QStringLiteral("い ぬ")}));
        // /仕分け/いぬ/ is the second destination and gets index 2: destination indices here count from
        // 1.
        QCOMPARE(job.destinationIndexOfFolder(QStringLiteral("/仕分け/いぬ/")), 2);
    }

    // The destination file is looked for beside x.kvx under the same stem; the case of its
    // extension never matters, that of the stem only where the file system ignores case.
    void destinationFileBeside_data() {
        QTest::addColumn<QString>("kvpName");
        QTest::addColumn<bool>("found");
        QTest::newRow("upper-case extension") << "x.KVP" << true;
        QTest::newRow("lower-case extension") << "x.kvp" << true;
        QTest::newRow("mixed-case extension") << "x.Kvp" << true;
        // Another stem is another file where the file system keeps letter case.
        QTest::newRow("whole name in upper case")
            << "X.KVP" << (pathCaseSensitivity() == Qt::CaseInsensitive);
        QTest::newRow("none") << "" << false;
    }

    void destinationFileBeside() {
        QFETCH(QString, kvpName);
        QFETCH(bool, found);
        const QStringList files = touchAll({QStringLiteral("a.jpg")});
        const QString kvx = at(QStringLiteral("x.kvx"));
        makeFile(kvx, "CurrentPosition=0\r\n\"" + files.at(0).toUtf8() + "\",\"/old/\"\r\n");
        if (!kvpName.isEmpty()) {
            makeFile(at(kvpName), "[Folder]\r\nSendName=New,Other\r\nSendFolder=/new/,/old/\r\n"
                                  "[Setting]\r\nAsRename=0\r\n");
        }
        JobModel job;
        // Old with folder /old/ is set first, so the result shows whether the file beside replaced
        // it.
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        MemoryStatusSink status;
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);

        QCOMPARE(result.destinationsReplaced, found);
        // destinationFile names the file that was found, or is empty.
        QCOMPARE(result.destinationFile, found ? at(kvpName) : QString());
        const QStringList expectedNames = found ? QStringList{"New", "Other"} : QStringList{"Old"};
        QCOMPARE(job.destinationNames(), expectedNames);
        // AsRename stays true unless the file beside sets AsRename=0.
        QCOMPARE(job.settings.asRename, !found);
        // The data file keeps the name it was opened by.
        QCOMPARE(job.dataFileName(), kvx);
        // Assignments are folders: the file shows the destination with its folder.
        QCOMPARE(job.destinationIndexOfFolder(job.assignment(0)), found ? 2 : 1);
    }

    void failedLoadLeavesJobAsItWas_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing data file") << "missing";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("unreadable data file") << "unreadable";
        QTest::newRow("unreadable destination file beside") << "unreadableKvp";
#ifdef Q_OS_UNIX
        // Opened the plain way, it would block until a writer came.
        QTest::newRow("a FIFO in its place") << "fifo";
#endif
    }

    void failedLoadLeavesJobAsItWas() {
        QFETCH(QString, kind);
        // The unreadable rows need the permissions to take effect; when Unprivileged reports it
        // cannot, the row is skipped with why() as the reason.
        const Unprivileged user(m_dir->path(), kind.startsWith(QLatin1String("unreadable")));
        if (!user.ok())
            QSKIP(qPrintable(user.why()));
        const QStringList files = touchAll({QStringLiteral("a.jpg")});
        const QString kvx = at(QStringLiteral("job.kvx"));
        // A readable destination file beside must not be applied either
        // when the data file itself cannot be read.
        const QString kvp = at(QStringLiteral("job.KVP"));
        makeFile(kvp, "[Folder]\r\nSendName=New\r\nSendFolder=/new/\r\n"
                      "[Setting]\r\nAsRename=0\r\n");
        if (kind == QLatin1String("folder")) {
            // A folder named job.kvx stands where the file should be.
            QDir().mkpath(kvx);
#ifdef Q_OS_UNIX
        } else if (kind == QLatin1String("fifo")) {
            // mkfifo makes a named pipe that its owner can read and write.
            QCOMPARE(::mkfifo(QFile::encodeName(kvx).constData(), 0600), 0);
#endif
        } else if (kind != QLatin1String("missing")) {
            makeFile(kvx, "CurrentPosition=0\r\n" + files.at(0).toUtf8() + "\r\n");
            // Only the chosen file loses read permission, left write-only for its owner.
            const QString locked = kind == QLatin1String("unreadableKvp") ? kvp : kvx;
            QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        }

        JobModel job;
        fillJob(job);
        RecordingStatusSink status;
        // Each kind throws IOError; the job, its settings and the status show nothing was applied,
        // and the reading text is cleared even on failure.
        QVERIFY_THROWS_EXCEPTION(IOError, loadDataFile(job, kvx, programPaths(), status));
        verifyJobAsFilled(job);
        QVERIFY(job.settings.asRename);
        QCOMPARE(status.messages, (QStringList{statusText::readingData(), QString()}));
    }

    // Files the load does not find are dropped and counted; when it finds
    // none at all (their drive is not mounted, say), the load is refused and
    // the job stays as it was, so that no save can overwrite the data file
    // with an empty job.
    void missingFiles_data() {
        QTest::addColumn<QList<int>>("existing"); // of fixture files 0, 1, 2
        QTest::addColumn<int>("dropped");         // -1: the load is refused
        QTest::newRow("all there") << QList<int>{0, 1, 2} << 0;
        QTest::newRow("one missing") << QList<int>{0, 2} << 1;
        QTest::newRow("all but one missing") << QList<int>{1} << 2;
        QTest::newRow("none there") << QList<int>{} << -1;
    }

    void missingFiles() {
        QFETCH(QList<int>, existing);
        QFETCH(int, dropped);
        for (int n : existing)
            makeFile(fixtureFile(n));
        const QString kvx = at(QStringLiteral("job.kvx"));
        // The data file lists all three fixtures, {0} assigned to /d/ and current 1, whichever of
        // them exist.
        makeFile(kvx, dataFileBytes({fixtureFile(0), fixtureFile(1), fixtureFile(2)},
                                    {QStringLiteral("/d/"), QString(), QString()}, 1));
        makeFile(at(QStringLiteral("job.KVP")), "[Folder]\r\nSendName=New\r\nSendFolder=/new/\r\n"
                                                "[Setting]\r\nAsRename=0\r\n");
        JobModel job;
        fillJob(job);
        RecordingStatusSink status;
        // -1 marks the row where the load must throw.
        if (dropped < 0) {
            try {
                loadDataFile(job, kvx, programPaths(), status);
                QFAIL("a job none of whose files exist was loaded");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(QStringLiteral("ﾌｧｲﾙが1つも見つかりません")),
                         qPrintable(e.message()));
                // Where the files were looked for: the folder of the first.
                QVERIFY2(e.message().contains(QDir::toNativeSeparators(at("in/"))),
                         qPrintable(e.message()));
            }
            verifyJobAsFilled(job);
            QVERIFY(job.settings.asRename); // nor was the destination file beside applied
            QCOMPARE(status.messages, (QStringList{statusText::readingData(), QString()}));
            return;
        }
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);
        // droppedFiles counts the listed entries with no file, and the job keeps the rest.
        QCOMPARE(result.droppedFiles, dropped);
        QCOMPARE(job.fileCount(), int(existing.size()));
        QCOMPARE(job.dataFileName(), kvx);
    }

    // A relative path in a data or destination file (written by hand) is
    // taken relative to the folder of that file, wherever the program was
    // started: a move must never go to a folder that depends on that.
    void relativePathsFollowTheFile() {
        makeFile(at(QStringLiteral("in/f0.jpg")));
        makeFile(at(QStringLiteral("in/f1.jpg")));
        makeDir(at(QStringLiteral("out")));
        const QString kvx = at(QStringLiteral("jobs/job.kvx"));
        // The paths step up from jobs to the in and out folders beside it.
        makeFile(kvx, "CurrentPosition=1\r\n"
                      "\"../in/f0.jpg\",\"../out/\"\r\n"
                      "../in/f1.jpg\r\n");
        makeFile(at(QStringLiteral("jobs/job.KVP")),
                 "[Folder]\r\nSendName=out,abs\r\nSendFolder=../out/,/abs/\r\n");
        // Started somewhere else, where the same relative names exist too.
        const QString elsewhere = at(QStringLiteral("elsewhere/cwd"));
        makeFile(at(QStringLiteral("elsewhere/in/f0.jpg")));
        makeFile(at(QStringLiteral("elsewhere/in/f1.jpg")));
        makeDir(elsewhere);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere));
        // The guard restores the working folder however the test ends, a failed check included.
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

        JobModel job;
        MemoryStatusSink status;
        loadDataFile(job, kvx, programPaths(), status);
        // Resolved paths come back with native separators; /abs/, already absolute, is kept as
        // written.
        const QString out = QDir::toNativeSeparators(at(QStringLiteral("out/")));
        QCOMPARE(job.files(),
                 (QStringList{QDir::toNativeSeparators(at(QStringLiteral("in/f0.jpg"))),
                              QDir::toNativeSeparators(at(QStringLiteral("in/f1.jpg")))}));
        QCOMPARE(job.assignments(), (QStringList{out, QString()}));
        QCOMPARE(job.destinationFolders(), (QStringList{out, QStringLiteral("/abs/")}));
        QCOMPARE(job.currentIndex(), 1);
    }

    // The reading touches no job: what it found waits for the job to take
    // it, with the settings the destination file beside it changed, starting
    // from those it was given; a section the file lacks leaves them as given.
    void readingLeavesTheJobToTheWindow() {
        const QStringList files = touchAll({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        const QString kvx = at(QStringLiteral("job.kvx"));
        makeFile(kvx, dataFileBytes(files, {QStringLiteral("/q/"), QString()}, -1));
        makeFile(at(QStringLiteral("job.KVP")), "[Folder]\r\nSendName=Q\r\nSendFolder=/q/\r\n"
                                                "[Setting]\r\nAsRename=0\r\n");
        Settings settings;
        settings.fileCount = 33; // in [Advanced], which the file lacks
        Options options;
        options.addFile = true;
        // readDataFile returns what it read, with the settings and options it was given as the
        // starting point, and takes no job.
        const DataFileRead read = readDataFile(kvx, programPaths(), settings, options);
        QVERIFY(!read.stopped);
        QCOMPARE(read.destinationFile, at(QStringLiteral("job.KVP")));
        QVERIFY(!read.destinations.settings.asRename);
        QCOMPARE(read.destinations.settings.fileCount, 33);
        QVERIFY(read.destinations.options.addFile);

        JobModel job;
        fillJob(job);
        // applyDataFile moves all of it into the job: files, destinations, settings, options and
        // the data file name, with current -1 turned into the first unassigned entry, index 1.
        const DataLoadResult result = applyDataFile(job, read);
        QCOMPARE(job.files(), files);
        QCOMPARE(job.currentIndex(), 1); // the first unassigned file
        QCOMPARE(result.position, 1);
        QVERIFY(result.destinationsReplaced);
        QCOMPARE(job.destinationNames(), QStringList{QStringLiteral("Q")});
        QVERIFY(!job.settings.asRename);
        QCOMPARE(job.settings.fileCount, 33);
        QVERIFY(job.options.addFile);
        QCOMPARE(job.dataFileName(), kvx);
        // Auto-save stays off for a file other than the default one.
        QVERIFY(!job.autoSaveEnabled());
    }

    // Destination files read in turn: a later one replaces the destinations
    // an earlier one gave, a section it lacks leaves what the earlier one
    // set, and one that is not there counts for nothing.
    void destinationFilesInTurn() {
        const QString first = at(QStringLiteral("a.KVP"));
        makeFile(first, "[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n"
                        "[Setting]\r\nAsRename=0\r\n");
        const QString second = at(QStringLiteral("b.KVP"));
        makeFile(second, "[Folder]\r\nSendName=B,C\r\nSendFolder=/b/,/c/\r\n");
        const QString missing = at(QStringLiteral("none.KVP"));

        // The list is read in order; none.KVP does not exist and changes nothing.
        const DestinationFilesRead read =
            readDestinationFiles({first, second, missing}, Settings(), Options());
        QVERIFY(read.found);
        QCOMPARE(read.destinations.size(), 2);
        QCOMPARE(read.destinations.at(0).name, QStringLiteral("B"));
        QCOMPARE(read.destinations.at(1).name, QStringLiteral("C"));
        QVERIFY(!read.settings.asRename);
        // The data file is named from the last destination file found, b.KVP giving b.KVX.
        QCOMPARE(read.dataFile, at(QStringLiteral("b.KVX")));
        JobModel job;
        fillJob(job);
        QVERIFY(applyDestinationFiles(job, read));
        // The job's destinations from index 1 on are the two that were read.
        QCOMPARE(job.destinations().mid(1, 2), read.destinations);
        QCOMPARE(job.dataFileName(), read.dataFile);
        QVERIFY(!job.settings.asRename);

        const DestinationFilesRead nothing = readDestinationFiles({missing}, Settings(), Options());
        QVERIFY(!nothing.found);
        JobModel untouched;
        fillJob(untouched);
        // When no file was found, applying returns false and the job stays as fillJob left it.
        QVERIFY(!applyDestinationFiles(untouched, nothing));
        verifyJobAsFilled(untouched);
    }

    // The check of the listed files reports how far it has come and stops
    // when asked; a stopped reading leaves the job exactly as it was.
    void checkReportsAndStops_data() {
        QTest::addColumn<int>("stopAfter"); // checks before the stop; -1: none
        QTest::newRow("runs to its end") << -1;
        QTest::newRow("stopped before the first file") << 0;
        QTest::newRow("stopped halfway") << 2;
    }
    void checkReportsAndStops() {
        QFETCH(int, stopAfter);
        const QStringList files = touchAll({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                                            QStringLiteral("c.jpg"), QStringLiteral("d.jpg")});
        const QString kvx = at(QStringLiteral("job.kvx"));
        makeFile(kvx, dataFileBytes(files, {}, 0));
        int checks = 0;
        QList<qsizetype> reported;
        DataFileReadControl control;
        // Every check goes through fileExists, so the test can count them.
        control.fileExists = [&checks](const QString& path) {
            ++checks;
            return fileExistsAt(path);
        };
        // stopRequested is asked as the check goes: 0 stops it before any file, 2 after two files.
        control.stopRequested = [&] { return stopAfter >= 0 && checks >= stopAfter; };
        // progress gets the number checked and the number listed, always 4 here; a full run
        // reports 0 before the first file and then after each one.
        control.progress = [&](qsizetype checked, qsizetype listed) {
            QCOMPARE(listed, qsizetype(4));
            reported << checked;
        };
        const DataFileRead read = readDataFile(kvx, programPaths(), Settings(), Options(), control);
        QCOMPARE(read.stopped, stopAfter >= 0);
        QCOMPARE(checks, stopAfter >= 0 ? stopAfter : 4);
        if (stopAfter < 0)
            QCOMPARE(reported, (QList<qsizetype>{0, 1, 2, 3, 4}));

        JobModel job;
        fillJob(job);
        // Applying a stopped read leaves the job as filled; a complete one replaces its files.
        applyDataFile(job, read);
        if (read.stopped)
            verifyJobAsFilled(job);
        else
            QCOMPARE(job.files(), files);
    }
};

QTEST_GUILESS_MAIN(TestDataFileLoad)
#include "tst_DataFileLoad.moc"
