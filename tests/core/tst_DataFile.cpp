#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusTexts.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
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

using namespace velkar;
using namespace velkar::test;

class TestDataFile : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString at(const QString& relative) const { return m_dir->filePath(relative); }
    // Image file n of a fixture: in/f<n>.jpg.
    QString fixtureFile(int n) const { return at(QStringLiteral("in/f%1.jpg").arg(n)); }
    ProgramPaths programPaths() const {
        return ProgramPaths(at(QStringLiteral("prog")), QStringLiteral("velkar"));
    }
    QStringList touchAll(const QStringList& relative) {
        QStringList paths;
        for (const QString& r : relative) {
            paths.append(at(QStringLiteral("in/") + r));
            makeFile(paths.last());
        }
        return paths;
    }
    // A job that a failed load must leave alone.
    void fillJob(JobModel& job) {
        const QString kept = at(QStringLiteral("kept.jpg"));
        makeFile(kept);
        job.setFiles({kept}, {QStringLiteral("/old/")}, 0);
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        job.setDataFileName(at(QStringLiteral("previous.kvx")));
        job.setAutoSaveEnabled(true);
    }
    void verifyJobAsFilled(const JobModel& job) {
        QCOMPARE(job.files(), QStringList{at(QStringLiteral("kept.jpg"))});
        QCOMPARE(job.assignments(), QStringList{QStringLiteral("/old/")});
        QCOMPARE(job.currentIndex(), 0);
        QCOMPARE(job.destinationNames(), QStringList{QStringLiteral("Old")});
        QCOMPARE(job.dataFileName(), at(QStringLiteral("previous.kvx")));
        QVERIFY(job.autoSaveEnabled());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void writesTheDocumentedForm() {
        const QString cat = at(QStringLiteral("in/cat01.jpg"));
        const QString dog = at(QStringLiteral("in/dog01.jpg"));
        const QString misc = at(QStringLiteral("in/misc01.jpg"));
        JobModel job;
        job.setFiles({cat, dog, misc},
                     {QStringLiteral("/sorted/cats/"), QStringLiteral("/sorted/dogs/"), QString()},
                     1);
        const QString kvx = at(QStringLiteral("job.kvx"));
        RecordingStatusSink status;
        saveDataFile(job, kvx, status);

        const QByteArray expected = "CurrentPosition=1\r\n\"" + cat.toUtf8() +
                                    "\",\"/sorted/cats/\"\r\n\"" + dog.toUtf8() +
                                    "\",\"/sorted/dogs/\"\r\n" + misc.toUtf8() + "\r\n";
        QCOMPARE(contentOf(kvx), expected);
        QCOMPARE(status.messages, (QStringList{statusText::saving(), statusText::savingDone()}));
        // Saving writes the data file only, never a destination file beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"job.kvx"});
    }

    void trashAssignmentSurvivesSaveAndReopen() {
        const QStringList files = touchAll({"a.jpg", "b.jpg", "c.jpg"});
        JobModel job;
        job.setDestinations({QStringLiteral("Cats")}, {QStringLiteral("/s/cats/")});
        job.setFiles(files, {trashAssignment(), QStringLiteral("/s/cats/"), QString()}, 2);
        const QString kvx = at(QStringLiteral("jobs/job.kvx"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("jobs"))));
        RecordingStatusSink status;
        saveDataFile(job, kvx, status);
        QCOMPARE(contentOf(kvx), "CurrentPosition=2\r\n\"" + files.at(0).toUtf8() +
                                     "\",\"<trash>\"\r\n\"" + files.at(1).toUtf8() +
                                     "\",\"/s/cats/\"\r\n" + files.at(2).toUtf8() + "\r\n");

        // Read back as the trash, not as a folder beside the data file that
        // a relative path would name.
        JobModel loaded;
        loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.assignments(), job.assignments());
        QCOMPARE(loaded.data(loaded.index(0), JobModel::DestinationIndexRole).toInt(),
                 loaded.trashIndex());
        QCOMPARE(loaded.destination(loaded.trashIndex()).name, trashEntryName());
    }

    // A RAW riding along with its picture is a third quoted field of the
    // picture's line: a reader that knows two fields (an older version's)
    // takes the picture and its folder, and the line of an unassigned pair
    // still reads as unassigned. A companion deleted since is let go.
    void companionsSurviveSaveAndReopen() {
        const QStringList files = touchAll({"a.jpg", "a.CR3", "b.jpg", "b.NEF", "c.jpg"});
        JobModel job;
        job.setEntries({JobEntry{files.at(0), QStringLiteral("/s/"), {files.at(1)}},
                        JobEntry{files.at(2), QString(), {files.at(3)}},
                        JobEntry{files.at(4), QString(), {}}},
                       1);
        const QString kvx = at(QStringLiteral("job.kvx"));
        RecordingStatusSink status;
        saveDataFile(job, kvx, status);
        const QByteArray expected = "CurrentPosition=1\r\n\"" + files.at(0).toUtf8() +
                                    "\",\"/s/\",\"" + files.at(1).toUtf8() + "\"\r\n\"" +
                                    files.at(2).toUtf8() + "\",\"\",\"" + files.at(3).toUtf8() +
                                    "\"\r\n" + files.at(4).toUtf8() + "\r\n";
        QCOMPARE(contentOf(kvx), expected);

        JobModel loaded;
        loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.entries(), job.entries());
        QCOMPARE(loaded.currentIndex(), 1);

        QVERIFY(QFile::remove(files.at(3)));
        JobModel again;
        loadDataFile(again, kvx, programPaths(), status);
        QCOMPARE(again.files(), job.files());
        QCOMPARE(again.assignments(), job.assignments());
        QCOMPARE(again.entry(0).companions, QStringList{files.at(1)});
        QCOMPARE(again.entry(1).companions, QStringList());
    }

    void entryLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unassigned, blank kept unquoted") << "/p/a b.jpg"
                                                         << "" << QByteArray("/p/a b.jpg");
        QTest::newRow("assigned, quotes doubled")
            << "/p/a\"b.jpg"
            << "/d/\"x\"/" << QByteArray("\"/p/a\"\"b.jpg\",\"/d/\"\"x\"\"/\"");
        QTest::newRow("assigned, comma in both")
            << "/p/a,b.jpg"
            << "/d/c,d/" << QByteArray("\"/p/a,b.jpg\",\"/d/c,d/\"");
        QTest::newRow("unassigned with comma: empty second field")
            << "/p/a,b.jpg"
            << "" << QByteArray("\"/p/a,b.jpg\",\"\"");
        QTest::newRow("unassigned beginning with a quote")
            << "\"q.jpg"
            << "" << QByteArray("\"\"\"q.jpg\",\"\"");
        QTest::newRow("Japanese in UTF-8")
            << "/写真/猫.jpg"
            << "/仕分け/ねこ/" << QByteArray("\"/写真/猫.jpg\",\"/仕分け/ねこ/\"");
    }
    void entryLine() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QByteArray, line);
        QCOMPARE(dataFileBytes({path}, {folder}, 0), "CurrentPosition=0\r\n" + line + "\r\n");
    }

    void specialCharacterAnywhereInAName() {
        // A comma, a quote or a line break is noticed wherever it stands,
        // beside characters just above and below it and beyond the basic
        // plane, in names of every length around the scanner's groups.
        const QString fillers[] = {QStringLiteral("a"), QStringLiteral("-"), QStringLiteral(" "),
                                   QStringLiteral("猫"), QStringLiteral("\U0001F408")};
        for (const QString& filler : fillers) {
            for (int length = 1; length <= 20; ++length) {
                for (int at = 0; at < length; ++at) {
                    QString comma, quote;
                    for (int i = 0; i < length; ++i) {
                        comma += i == at ? QStringLiteral(",") : filler;
                        quote += i == at ? QStringLiteral("\"") : filler;
                    }
                    // Unassigned with a comma: quoted, with an empty second field.
                    QCOMPARE(dataFileBytes({comma}, {QString()}, 0),
                             "CurrentPosition=0\r\n\"" + comma.toUtf8() + "\",\"\"\r\n");
                    // Assigned with a quote: the quote doubled.
                    QString doubled = quote;
                    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                    QCOMPARE(dataFileBytes({quote}, {QStringLiteral("/d/")}, 0),
                             "CurrentPosition=0\r\n\"" + doubled.toUtf8() + "\",\"/d/\"\r\n");
                    QString broken;
                    for (int i = 0; i < length; ++i)
                        broken += i == at ? QStringLiteral("\n") : filler;
                    QVERIFY_THROWS_EXCEPTION(Error, dataFileBytes({broken}, {QString()}, 0));
                }
            }
        }
    }

    void namesEncodeAsUtf8() {
        // Characters of one to four bytes at every position of names of
        // every length around the encoder's groups of eight, alone and in
        // runs, written raw when unassigned and quoted when assigned.
        const QString others[] = {QStringLiteral("é"), QStringLiteral("猫"),
                                  QStringLiteral("\U0001F408"), QStringLiteral("写真")};
        for (const QString& other : others) {
            for (int length = 0; length <= 20; ++length) {
                for (int at = 0; at <= length; ++at) {
                    QString name;
                    for (int i = 0; i < length; ++i)
                        name += QChar(u'a' + i % 26);
                    name.insert(at, other);
                    QCOMPARE(dataFileBytes({name}, {QString()}, 1),
                             "CurrentPosition=1\r\n" + name.toUtf8() + "\r\n");
                    QCOMPARE(dataFileBytes({name}, {name}, 1), "CurrentPosition=1\r\n\"" +
                                                                   name.toUtf8() + "\",\"" +
                                                                   name.toUtf8() + "\"\r\n");
                }
            }
        }
    }

    void unpairedSurrogatesBecomeReplacementCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("line");
        const QString high(QChar(0xD83D));
        const QString low(QChar(0xDC08));
        const QString ten = QStringLiteral("0123456789");
        const QByteArray replacement("\xEF\xBF\xBD");
        QTest::newRow("high alone") << "a" + high + "b"
                                    << "a" + replacement + "b";
        QTest::newRow("low alone") << "a" + low + "b"
                                   << "a" + replacement + "b";
        QTest::newRow("high at the end") << ten + high << ten.toLatin1() + replacement;
        QTest::newRow("low before high")
            << ten + low + high + ten
            << ten.toLatin1() + replacement + replacement + ten.toLatin1();
    }
    void unpairedSurrogatesBecomeReplacementCharacters() {
        // Nothing of a name is lost or joined with the next field.
        QFETCH(QString, name);
        QFETCH(QByteArray, line);
        QCOMPARE(dataFileBytes({name, QStringLiteral("z")}, {QString(), QString()}, 0),
                 "CurrentPosition=0\r\n" + line + "\r\nz\r\n");
    }

    void roundTrip_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expectedCurrent");
        QTest::newRow("middle current") << QStringList{"a.jpg", "b.jpg", "c.jpg"}
                                        << QStringList{"/d/1/", "", "/d/2/"} << 1 << 1;
        QTest::newRow("last current")
            << QStringList{"a.jpg", "b.jpg", "c.jpg"} << QStringList{"", "", ""} << 2 << 2;
        QTest::newRow("quotes, commas and blanks unassigned")
            << QStringList{"q\"uote.jpg", "com,ma.jpg",   "bl ank.jpg", "\"lead.jpg",
                           " lead.jpg",   "both\",x.jpg", "trail .jpg"}
            << QStringList{"", "", "", "", "", "", ""} << 3 << 3;
        QTest::newRow("quotes, commas and blanks assigned")
            << QStringList{"q\"uote.jpg", "com,ma.jpg", "bl ank.jpg", "\"lead.jpg"}
            << QStringList{"/d/a\"b/", "/d/c,d/", "/d/e f/", "/\""} << 0 << 0;
        QTest::newRow("Japanese names")
            << QStringList{"猫写真.jpg", "いぬ 1.jpg", "振り分け,済.jpg", "表示.jpg"}
            << QStringList{"/仕分け/ねこ/", "", "", "/ソ/"} << 2 << 2;
        QTest::newRow("no current: first unassigned")
            << QStringList{"a.jpg", "b.jpg", "c.jpg"} << QStringList{"/d/", "/d/", ""} << -1 << 2;
        QTest::newRow("no current, all assigned: none")
            << QStringList{"a.jpg", "b.jpg"} << QStringList{"/d/", "/e/"} << -1 << -1;
        QTest::newRow("a path listed twice keeps both")
            << QStringList{"a.jpg", "a.jpg"} << QStringList{"/d/", ""} << 1 << 1;
    }
    void roundTrip() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, folders);
        QFETCH(int, current);
        QFETCH(int, expectedCurrent);
        const QStringList files = touchAll(names);
        JobModel saved;
        saved.setFiles(files, folders, current);
        const QString kvx = at(QStringLiteral("job.kvx"));
        MemoryStatusSink saveStatus;
        saveDataFile(saved, kvx, saveStatus);

        JobModel loaded;
        RecordingStatusSink status;
        const DataLoadResult result = loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.files(), files);
        QCOMPARE(loaded.assignments(), folders);
        QCOMPARE(loaded.currentIndex(), expectedCurrent);
        QCOMPARE(result.position, expectedCurrent);
        QVERIFY(!result.destinationsReplaced);
        QCOMPARE(loaded.dataFileName(), kvx);
        QVERIFY(!loaded.autoSaveEnabled());
        QCOMPARE(status.messages, (QStringList{statusText::readingData(), QString()}));
    }

    void emptyJobIsZeroBytes() {
        const QString kvx = at(QStringLiteral("empty.kvx"));
        JobModel empty;
        MemoryStatusSink status;
        saveDataFile(empty, kvx, status);
        QVERIFY(QFileInfo::exists(kvx));
        QCOMPARE(QFileInfo(kvx).size(), 0);

        JobModel job;
        fillJob(job);
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);
        QCOMPARE(job.fileCount(), 0);
        QCOMPARE(job.assignments().size(), 0);
        QCOMPARE(job.currentIndex(), -1);
        QCOMPARE(result.position, -1);
        QCOMPARE(job.dataFileName(), kvx);
        QVERIFY(!job.autoSaveEnabled());
    }

    // Hand-written files. {n} stands for fixture file n, {dir} for a folder.
    void loadRules_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("endAfterLast");
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QList<int>>("expectedFiles");
        QTest::addColumn<QStringList>("expectedFolders");
        QTest::addColumn<int>("expectedPosition");
        const QString crlf = QStringLiteral("\r\n");
        const QStringList fiveFiles{"CurrentPosition=2", "{0}", "{1}", "{2}", "{3}", "{4}"};
        QTest::newRow("first file deleted: current moves down with its file")
            << fiveFiles << crlf << true << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4}
            << QStringList{"", "", "", ""} << 1;
        QTest::newRow("current file missing: the one before")
            << fiveFiles << crlf << true << QList<int>{0, 1, 3, 4} << QList<int>{0, 1, 3, 4}
            << QStringList{"", "", "", ""} << 1;
        QTest::newRow("current first file missing: first unassigned")
            << QStringList{"CurrentPosition=0", "{0}", "\"{1}\",\"/d/\"", "{2}"} << crlf << true
            << QList<int>{1, 2} << QList<int>{1, 2} << QStringList{"/d/", ""} << 1;
        QTest::newRow("position -1: first unassigned")
            << QStringList{"CurrentPosition=-1", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("position -1, all assigned: none")
            << QStringList{"CurrentPosition=-1", "\"{0}\",\"/d/\"", "\"{1}\",\"/e/\""} << crlf
            << true << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", "/e/"} << -1;
        QTest::newRow("position equal to the count: first unassigned")
            << QStringList{"CurrentPosition=2", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("position checked against the count before files are dropped")
            << QStringList{"CurrentPosition=3", "{0}", "{1}", "{2}", "{3}"} << crlf << true
            << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << QStringList{"", "", ""} << 2;
        QTest::newRow("negative position below -1: first unassigned")
            << QStringList{"CurrentPosition=-7", "\"{0}\",\"/d/\"", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("no position line")
            << QStringList{"\"{0}\",\"/d/\"", "{1}"} << crlf << true << QList<int>{0, 1}
            << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("position not an integer counts as -1")
            << QStringList{"CurrentPosition=x1", "\"{0}\",\"/d/\"", "{1}", "{2}"} << crlf << true
            << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << QStringList{"/d/", "", ""} << 1;
        QTest::newRow("position line in other letter case is a missing file")
            << QStringList{"currentposition=1", "{0}", "{1}"} << crlf << true << QList<int>{0, 1}
            << QList<int>{0, 1} << QStringList{"", ""} << 0;
        QTest::newRow("comma and blank between fields: unassigned")
            << QStringList{"CurrentPosition=0", "\"{0}\", \"/d/\""} << crlf << true << QList<int>{0}
            << QList<int>{0} << QStringList{""} << 0;
        QTest::newRow("unquoted line with a comma is dropped")
            << QStringList{"CurrentPosition=1", "{0},/d/", "{1}"} << crlf << true
            << QList<int>{0, 1} << QList<int>{1} << QStringList{""} << 0;
        QTest::newRow("empty lines and a folder are dropped")
            << QStringList{"CurrentPosition=2", "", "{dir}", "{0}"} << crlf << true << QList<int>{0}
            << QList<int>{0} << QStringList{""} << 0;
        QTest::newRow("LF line ends")
            << QStringList{"CurrentPosition=1", "\"{0}\",\"/d/\"", "{1}"} << QString("\n") << true
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("CR line ends, none after the last")
            << QStringList{"CurrentPosition=1", "\"{0}\",\"/d/\"", "{1}"} << QString("\r") << false
            << QList<int>{0, 1} << QList<int>{0, 1} << QStringList{"/d/", ""} << 1;
        QTest::newRow("doubled quotes read as one")
            << QStringList{"CurrentPosition=0", "\"{5}\",\"/d/\"\"x\"\"/\""} << crlf << true
            << QList<int>{5} << QList<int>{5} << QStringList{"/d/\"x\"/"} << 0;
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
        for (int n : existing)
            makeFile(fixture(n));
        QString text;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            QString line = lines.at(k);
            for (int n = 0; n <= 5; ++n) {
                QString path = fixture(n);
                if (line.contains(QStringLiteral("\"{%1}\"").arg(n)))
                    path.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                line.replace(QStringLiteral("{%1}").arg(n), path);
            }
            line.replace(QStringLiteral("{dir}"), at(QStringLiteral("in")));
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
        QCOMPARE(job.destinationIndexOfFolder(QStringLiteral("/仕分け/いぬ/")), 2);
    }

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
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        MemoryStatusSink status;
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);

        QCOMPARE(result.destinationsReplaced, found);
        QCOMPARE(result.destinationFile, found ? at(kvpName) : QString());
        const QStringList expectedNames = found ? QStringList{"New", "Other"} : QStringList{"Old"};
        QCOMPARE(job.destinationNames(), expectedNames);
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
    }
    void failedLoadLeavesJobAsItWas() {
        QFETCH(QString, kind);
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
            QDir().mkpath(kvx);
        } else if (kind != QLatin1String("missing")) {
            makeFile(kvx, "CurrentPosition=0\r\n" + files.at(0).toUtf8() + "\r\n");
            const QString locked = kind == QLatin1String("unreadableKvp") ? kvp : kvx;
            QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        }

        JobModel job;
        fillJob(job);
        RecordingStatusSink status;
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
        makeFile(kvx, dataFileBytes({fixtureFile(0), fixtureFile(1), fixtureFile(2)},
                                    {QStringLiteral("/d/"), QString(), QString()}, 1));
        makeFile(at(QStringLiteral("job.KVP")), "[Folder]\r\nSendName=New\r\nSendFolder=/new/\r\n"
                                                "[Setting]\r\nAsRename=0\r\n");
        JobModel job;
        fillJob(job);
        RecordingStatusSink status;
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
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

        JobModel job;
        MemoryStatusSink status;
        loadDataFile(job, kvx, programPaths(), status);
        const QString out = QDir::toNativeSeparators(at(QStringLiteral("out/")));
        QCOMPARE(job.files(),
                 (QStringList{QDir::toNativeSeparators(at(QStringLiteral("in/f0.jpg"))),
                              QDir::toNativeSeparators(at(QStringLiteral("in/f1.jpg")))}));
        QCOMPARE(job.assignments(), (QStringList{out, QString()}));
        QCOMPARE(job.destinationFolders(), (QStringList{out, QStringLiteral("/abs/")}));
        QCOMPARE(job.currentIndex(), 1);
    }

    // The disk fills up during a save: the old file stays, and the error
    // names the file and gives the system's reason, whether the job fits
    // Qt's write buffer (whose failed flush commit() would not notice) or
    // not.
    void failedSaveKeepsTheOldFile_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("job within the write buffer") << 100;
        QTest::newRow("job beyond the write buffer") << 2000;
    }
    void failedSaveKeepsTheOldFile() {
        QFETCH(int, count);
        const QString kvx = at(QStringLiteral("job.kvx"));
        const QStringList files = touchAll({QStringLiteral("a.jpg")});
        JobModel job;
        job.setFiles(files, {QString()}, 0);
        MemoryStatusSink status;
        saveDataFile(job, kvx, status);
        const QByteArray before = contentOf(kvx);

        QStringList many;
        for (int i = 0; i < count; ++i)
            many.append(at(QStringLiteral("in/file-with-a-long-name-%1.jpg").arg(i)));
        job.replaceFiles(many);
        const qsizetype size = dataFileBytes(job.files(), job.assignments(), 0).size();
        QVERIFY2(size > 4096, qPrintable(QString::number(size)));

        bool threw = false;
        {
            FileSizeLimit diskFull(4096);
            if (!diskFull.active())
                QSKIP("needs a file size limit");
            try {
                saveDataFile(job, kvx, status);
            } catch (const IOError& e) {
                threw = true;
                QCOMPARE(e.path(), kvx);
                QCOMPARE(e.systemMessage(), FileSizeLimit::reason());
            }
        }

        QVERIFY(threw);
        QCOMPARE(contentOf(kvx), before);
        QCOMPARE(status.panelText(StatusSink::Panel::Message), statusText::saving());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"job.kvx"});
    }

    void unsavableEntriesAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("line break in a path") << "/in/a\nb.jpg"
                                              << "";
        QTest::newRow("carriage return in a folder") << "/in/a.jpg"
                                                     << "/d/x\r/";
    }
    void unsavableEntriesAreRefused() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        const QString kvx = at(QStringLiteral("job.kvx"));
        makeFile(kvx, "old content\r\n");
        JobModel job;
        job.setFiles({QStringLiteral("/in/ok.jpg"), path}, {QString(), folder}, 0);
        MemoryStatusSink status;
        QVERIFY_THROWS_EXCEPTION(Error, saveDataFile(job, kvx, status));
        QCOMPARE(contentOf(kvx), QByteArray("old content\r\n"));
        QCOMPARE(status.panelText(StatusSink::Panel::Message), statusText::saving());
    }

    void savingWithoutNameFails() {
        JobModel job;
        MemoryStatusSink status;
        QVERIFY_THROWS_EXCEPTION(Error, saveDataFile(job, QString(), status));
    }

    void autoSaveOnlyForTheDefaultDataFile_data() {
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<bool>("byLoad");
        QTest::newRow("load default") << true << true;
        QTest::newRow("load other") << false << true;
        QTest::newRow("save as default") << true << false;
        QTest::newRow("save as other") << false << false;
    }
    void autoSaveOnlyForTheDefaultDataFile() {
        QFETCH(bool, useDefault);
        QFETCH(bool, byLoad);
        const ProgramPaths paths = programPaths();
        QDir().mkpath(paths.folder());
        const QString kvx = useDefault ? paths.defaultDataFile() : at(QStringLiteral("other.kvx"));
        JobModel job;
        job.setAutoSaveEnabled(!useDefault);
        MemoryStatusSink status;
        if (byLoad) {
            makeFile(kvx, QByteArray());
            loadDataFile(job, kvx, paths, status);
        } else {
            saveDataFileAs(job, kvx, paths, status);
            QVERIFY(QFileInfo::exists(kvx));
        }
        QCOMPARE(job.dataFileName(), kvx);
        QCOMPARE(job.autoSaveEnabled(), useDefault);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_DataFile.moc"
