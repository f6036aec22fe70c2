/*
 * Tests writing a job to its data file and reading it back. writeDataFile and dataFileBytes are
 * checked byte for byte: a CurrentPosition line, then one CR LF-ended line per entry, the bare
 * path when it is unassigned and needs no quoting, otherwise quoted fields for path, folder,
 * companions and time correction, with quotes doubled and text in UTF-8. loadDataFile then
 * rebuilds a JobModel from such a file; further slots cover refused and failed saves, which leave
 * the old file as it was, and which data file turns auto-save on. Each test function and data row
 * gets a fresh temporary folder from init, deleted by cleanup.
 */
#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusTexts.h"
#include "support/DataFileFolder.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingStatusSink.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace velkar;
using namespace velkar::test;

// m_dir, the per-test folder that at() names paths in, comes from DataFileFolder; the file helpers
// used below come from the support headers.
class TestDataFile : public QObject, DataFileFolder {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and every data row, so no row sees files
    // another left behind.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // Resetting the pointer deletes the folder with everything written in it.
    void cleanup() { m_dir.reset(); }

    // Three entries, two assigned, current 1: an assigned entry becomes a quoted path and a quoted
    // folder joined by a comma, the unassigned one its bare path, and every line, the last
    // included, ends in CR LF.
    void writesTheDocumentedForm() {
        const QString cat = at(QStringLiteral("in/cat01.jpg"));
        const QString dog = at(QStringLiteral("in/dog01.jpg"));
        const QString misc = at(QStringLiteral("in/misc01.jpg"));
        JobModel job;
        job.setFiles({cat, dog, misc},
                     {QStringLiteral("/sorted/cats/"), QStringLiteral("/sorted/dogs/"), QString()},
                     1);
        const QString kvx = at(QStringLiteral("job.kvx"));
        writeDataFile(job.entries(), job.currentIndex(), kvx);

        const QByteArray expected = "CurrentPosition=1\r\n\"" + cat.toUtf8() +
                                    "\",\"/sorted/cats/\"\r\n\"" + dog.toUtf8() +
                                    "\",\"/sorted/dogs/\"\r\n" + misc.toUtf8() + "\r\n";
        QCOMPARE(contentOf(kvx), expected);
        // Saving writes the data file only, never a destination file beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"job.kvx"});
    }

    // The trash assignment is written as the field <trash>, and the data file sits in a subfolder
    // that mkpath creates first.
    void trashAssignmentSurvivesSaveAndReopen() {
        const QStringList files = touchAll({"a.jpg", "b.jpg", "c.jpg"});
        JobModel job;
        job.setDestinations({QStringLiteral("Cats")}, {QStringLiteral("/s/cats/")});
        job.setFiles(files, {trashAssignment(), QStringLiteral("/s/cats/"), QString()}, 2);
        const QString kvx = at(QStringLiteral("jobs/job.kvx"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("jobs"))));
        RecordingStatusSink status;
        writeDataFile(job.entries(), job.currentIndex(), kvx);
        QCOMPARE(contentOf(kvx), "CurrentPosition=2\r\n\"" + files.at(0).toUtf8() +
                                     "\",\"<trash>\"\r\n\"" + files.at(1).toUtf8() +
                                     "\",\"/s/cats/\"\r\n" + files.at(2).toUtf8() + "\r\n");

        // Read back as the trash, not as a folder beside the data file that
        // a relative path would name.
        JobModel loaded;
        loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.assignments(), job.assignments());
        // Row 0's destination index is the trash's index and that destination carries the trash's
        // name, so the marker was mapped to the trash entry, not taken as a folder.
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
        writeDataFile(job.entries(), job.currentIndex(), kvx);
        // b.jpg is unassigned but has a companion, so its line keeps an empty quoted folder field
        // and the companion stays third; c.jpg has neither and is written bare.
        const QByteArray expected = "CurrentPosition=1\r\n\"" + files.at(0).toUtf8() +
                                    "\",\"/s/\",\"" + files.at(1).toUtf8() + "\"\r\n\"" +
                                    files.at(2).toUtf8() + "\",\"\",\"" + files.at(3).toUtf8() +
                                    "\"\r\n" + files.at(4).toUtf8() + "\r\n";
        QCOMPARE(contentOf(kvx), expected);

        JobModel loaded;
        loadDataFile(loaded, kvx, programPaths(), status);
        // entries() is compared whole: paths, folders and companions come back unchanged, and so
        // does the current index.
        QCOMPARE(loaded.entries(), job.entries());
        QCOMPARE(loaded.currentIndex(), 1);

        // After b.NEF is deleted, b.jpg still loads with its folder and place; only its companion
        // list becomes empty, while a.CR3 stays with a.jpg.
        QVERIFY(QFile::remove(files.at(3)));
        JobModel again;
        loadDataFile(again, kvx, programPaths(), status);
        QCOMPARE(again.files(), job.files());
        QCOMPARE(again.assignments(), job.assignments());
        QCOMPARE(again.entry(0).companions, QStringList{files.at(1)});
        QCOMPARE(again.entry(1).companions, QStringList());
    }

    // A camera's time correction is a last quoted field of each of its
    // pictures' lines. A reader that knows two fields (an older version's)
    // reads the same pictures and folders; one that reads companions takes
    // the field for a file that is not there and lets it go.
    void timeShiftsSurviveSaveAndReopen() {
        const QStringList files = touchAll({"a.jpg", "a.CR3", "b.jpg", "c.jpg"});
        JobModel job;
        job.setEntries({JobEntry{files.at(0), QStringLiteral("/s/"), {files.at(1)}, 3600},
                        JobEntry{files.at(2), QString(), {}, -90},
                        JobEntry{files.at(3), QString(), {}, 0}},
                       0);
        const QString kvx = at(QStringLiteral("job.kvx"));
        writeDataFile(job.entries(), job.currentIndex(), kvx);
        const QByteArray bytes = contentOf(kvx);
        // Splitting at LF leaves each CR at the end of its piece; piece 0 is the CurrentPosition
        // line.
        const QList<QByteArray> lines = bytes.split('\n');
        // a.jpg has folder, companion and correction, four fields; the correction is written as
        // <time-shift:+3600>, the plus sign shown.
        QCOMPARE(lines.at(1), "\"" + files.at(0).toUtf8() + "\",\"/s/\",\"" + files.at(1).toUtf8() +
                                  "\",\"<time-shift:+3600>\"\r");
        // Without a companion the correction follows the empty folder field directly; c.jpg, with
        // a correction of 0, gets no correction field and is written bare.
        QCOMPARE(lines.at(2), "\"" + files.at(2).toUtf8() + "\",\"\",\"<time-shift:-90>\"\r");
        QCOMPARE(lines.at(3), files.at(3).toUtf8() + "\r");

        RecordingStatusSink status;
        JobModel loaded;
        loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.entries(), job.entries());
        QCOMPARE(loaded.entry(1).timeShift, -90);

        // The two-field reading: the first two quoted fields of a line with
        // a comma, the line itself otherwise.
        static const QRegularExpression twoFields(
            QStringLiteral("^\"((?:[^\"]|\"\")*)\",\"((?:[^\"]|\"\")*)\""));
        QStringList oldFiles;
        QStringList oldFolders;
        // Splitting at CR LF leaves an empty last piece after the final line end; it and the
        // position line are skipped.
        for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"))) {
            if (line.isEmpty() || line.startsWith(QStringLiteral("CurrentPosition=")))
                continue;
            // The pattern takes only the two leading quoted fields, a doubled quote counting as
            // part of a field, and ignores the rest; its captures keep quotes doubled, which these
            // names do not contain.
            const QRegularExpressionMatch m = twoFields.match(line);
            oldFiles.append(m.hasMatch() ? m.captured(1) : line);
            oldFolders.append(m.hasMatch() ? m.captured(2) : QString());
        }
        QCOMPARE(oldFiles, job.files());
        QCOMPARE(oldFolders, job.assignments());

        // A field that only looks like a correction is a companion's name.
        const DataFileContent odd = parseDataFile(u"\"/p/a.jpg\",\"\",\"<time-shift:soon>\"\r\n");
        QCOMPARE(odd.timeShifts, QList<qint64>{0});
        QCOMPARE(odd.companions.at(0), QStringList{QStringLiteral("<time-shift:soon>")});
    }

    // Each row is one entry, written with current 0, and the exact line expected for it.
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
        // A bare path with a comma would read as two fields, so it is quoted and given an empty
        // second field.
        QTest::newRow("unassigned with comma: empty second field")
            << "/p/a,b.jpg"
            << "" << QByteArray("\"/p/a,b.jpg\",\"\"");
        // A bare path starting with a quote would read as a quoted field, so it is quoted too, its
        // quote doubled, giving three in a row.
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
        // dataFileBytes builds the bytes in memory; no file is written.
        QCOMPARE(dataFileBytes({path}, {folder}, 0), "CurrentPosition=0\r\n" + line + "\r\n");
    }

    // Five fillers, lengths 1 to 20 and every position make 1050 names of each kind; the filler
    // beyond the basic plane takes two UTF-16 units, so with it the special character falls at
    // even unit offsets and names run to 39 units.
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
                    // Doubling every quote of the name gives the expected quoted field.
                    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                    QCOMPARE(dataFileBytes({quote}, {QStringLiteral("/d/")}, 0),
                             "CurrentPosition=0\r\n\"" + doubled.toUtf8() + "\",\"/d/\"\r\n");
                    QString broken;
                    for (int i = 0; i < length; ++i)
                        broken += i == at ? QStringLiteral("\n") : filler;
                    // A line break would end the entry's line early, so writing throws an Error
                    // wherever it stands.
                    QVERIFY_THROWS_EXCEPTION(Error, dataFileBytes({broken}, {QString()}, 0));
                }
            }
        }
    }

    // The base name cycles a to z and other is inserted at every place from the front to just past
    // the end, so length 0 is covered too; the expected bytes are Qt's own UTF-8 of the name.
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
                    // Position 1 is written as given, though the single entry has index 0.
                    QCOMPARE(dataFileBytes({name}, {QString()}, 1),
                             "CurrentPosition=1\r\n" + name.toUtf8() + "\r\n");
                    // Used as its own folder, the name is quoted in both fields.
                    QCOMPARE(dataFileBytes({name}, {name}, 1), "CurrentPosition=1\r\n\"" +
                                                                   name.toUtf8() + "\",\"" +
                                                                   name.toUtf8() + "\"\r\n");
                }
            }
        }
    }

    // Each half of a surrogate pair standing alone becomes the replacement character, whose UTF-8
    // is the three bytes in replacement.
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
        // A low half followed by a high one pairs with neither, giving two replacements.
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

    // expectedCurrent is the index after loading: a current of -1 becomes the first unassigned
    // entry, 2 in its first row, and stays -1 when every entry is assigned.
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
        // The same path listed twice reads back as two entries, not one.
        QTest::newRow("a path listed twice keeps both")
            << QStringList{"a.jpg", "a.jpg"} << QStringList{"/d/", ""} << 1 << 1;
    }
    void roundTrip() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, folders);
        QFETCH(int, current);
        QFETCH(int, expectedCurrent);
        // The files are created because a load drops entries whose file is missing.
        const QStringList files = touchAll(names);
        JobModel saved;
        saved.setFiles(files, folders, current);
        const QString kvx = at(QStringLiteral("job.kvx"));
        writeDataFile(saved.entries(), saved.currentIndex(), kvx);

        JobModel loaded;
        RecordingStatusSink status;
        const DataLoadResult result = loadDataFile(loaded, kvx, programPaths(), status);
        QCOMPARE(loaded.files(), files);
        QCOMPARE(loaded.assignments(), folders);
        QCOMPARE(loaded.currentIndex(), expectedCurrent);
        QCOMPARE(result.position, expectedCurrent);
        // No destination file lies beside the data file, so destinations stay; auto-save stays off
        // because this is not the program's default data file.
        QVERIFY(!result.destinationsReplaced);
        QCOMPARE(loaded.dataFileName(), kvx);
        QVERIFY(!loaded.autoSaveEnabled());
        // The status gets the reading text and is then cleared with an empty message.
        QCOMPARE(status.messages, (QStringList{statusText::readingData(), QString()}));
    }

    // A job without entries writes a file of zero bytes, not even a position line.
    void emptyJobIsZeroBytes() {
        const QString kvx = at(QStringLiteral("empty.kvx"));
        JobModel empty;
        MemoryStatusSink status;
        writeDataFile(empty.entries(), empty.currentIndex(), kvx);
        QVERIFY(QFileInfo::exists(kvx));
        QCOMPARE(QFileInfo(kvx).size(), 0);

        JobModel job;
        // Loading that file into a filled job empties it, sets no current entry and names the data
        // file: unlike a list whose files are all missing, an empty list is accepted.
        fillJob(job);
        const DataLoadResult result = loadDataFile(job, kvx, programPaths(), status);
        QCOMPARE(job.fileCount(), 0);
        QCOMPARE(job.assignments().size(), 0);
        QCOMPARE(job.currentIndex(), -1);
        QCOMPARE(result.position, -1);
        QCOMPARE(job.dataFileName(), kvx);
        QVERIFY(!job.autoSaveEnabled());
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
        writeDataFile(job.entries(), job.currentIndex(), kvx);
        const QByteArray before = contentOf(kvx);

        // Long names push the job past the 4096-byte limit set below; the size is printed if it is
        // not.
        QStringList many;
        for (int i = 0; i < count; ++i)
            many.append(at(QStringLiteral("in/file-with-a-long-name-%1.jpg").arg(i)));
        job.replaceFiles(many);
        const qsizetype size = dataFileBytes(job.files(), job.assignments(), 0).size();
        QVERIFY2(size > 4096, qPrintable(QString::number(size)));

        bool threw = false;
        {
            // The limit holds only inside this block, and the test is skipped where it cannot be
            // set.
            FileSizeLimit diskFull(4096);
            if (!diskFull.active())
                QSKIP("needs a file size limit");
            try {
                writeDataFile(job.entries(), job.currentIndex(), kvx);
            } catch (const IOError& e) {
                threw = true;
                // The error must name the data file itself and carry the system's reason for the
                // refused write.
                QCOMPARE(e.path(), kvx);
                QCOMPARE(e.systemMessage(), FileSizeLimit::reason());
            }
        }

        QVERIFY(threw);
        // The old bytes are all still there, and no temporary file is left beside them.
        QCOMPARE(contentOf(kvx), before);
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
    // The first entry is writable, yet a bad later one refuses the whole save, and the old content
    // shows nothing was overwritten before the refusal.
    void unsavableEntriesAreRefused() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        const QString kvx = at(QStringLiteral("job.kvx"));
        makeFile(kvx, "old content\r\n");
        JobModel job;
        job.setFiles({QStringLiteral("/in/ok.jpg"), path}, {QString(), folder}, 0);
        QVERIFY_THROWS_EXCEPTION(Error, writeDataFile(job.entries(), job.currentIndex(), kvx));
        QCOMPARE(contentOf(kvx), QByteArray("old content\r\n"));
    }

    // An empty file name is refused with an Error.
    void savingWithoutNameFails() {
        JobModel job;
        QVERIFY_THROWS_EXCEPTION(Error,
                                 writeDataFile(job.entries(), job.currentIndex(), QString()));
    }

    // Rows cover loading and saving, each into the default data file and into another.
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
        // The default data file's folder is made so that the file can be created in it.
        QDir().mkpath(paths.folder());
        const QString kvx = useDefault ? paths.defaultDataFile() : at(QStringLiteral("other.kvx"));
        JobModel job;
        // Auto-save starts opposite to the expected value, so each row sees it set rather than
        // left.
        job.setAutoSaveEnabled(!useDefault);
        MemoryStatusSink status;
        if (byLoad) {
            // An empty file is enough to load.
            makeFile(kvx, QByteArray());
            loadDataFile(job, kvx, paths, status);
        } else {
            // A save names the file through nameDataFile; writeDataFile takes entries and an
            // index, not the job.
            nameDataFile(job, kvx, paths);
            writeDataFile(job.entries(), job.currentIndex(), kvx);
            QVERIFY(QFileInfo::exists(kvx));
        }
        QCOMPARE(job.dataFileName(), kvx);
        QCOMPARE(job.autoSaveEnabled(), useDefault);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_DataFile.moc"
