// The run journal as the next start reads it: which files count as done,
// which was under way, what a kill mid-line leaves, and that what the
// writer writes reads back; the writer when the disk fills up or another
// program takes the file from under it.

#include "sorting/RunJournal.h"
#include "support/FileSizeLimit.h"
#include "support_movecopy.h"
#include "util/Errors.h"

#include <QtTest>

#include <cstdio>

using namespace velkar;
using namespace velkar::test;

namespace {

// An older program's head; its lines read as ours, without escapes.
const QByteArray Head = "velkar-journal,1,move,\"/data/job.KVX\"\n";
const QByteArray Head2 = "velkar-journal,2,move,\"/data/job.KVX\"\n";

QByteArray b(int index, const char* name) {
    return QByteArray("B,") + QByteArray::number(index) + ",\"/in/" + name + "\",\"/out/" + name +
           "\",\"/out/\"\n";
}

JournalEntry entry(int index, const QString& name) {
    return {index, "/in/" + name, "/out/" + name, "/out/"};
}

} // namespace

class TestRunJournal : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void notAJournal_data();
    void notAJournal();
    void writtenReadsBack();
    void tokenAndTrashClaims_data();
    void tokenAndTrashClaims();
    void tokenAndTrashClaimsReadBack();
    void startReadsOnlyTheEnd_data();
    void startReadsOnlyTheEnd();
    void growsWithoutWarnings();
    void replacesTheLastJournal();
    void begunFileCanAlwaysBeMarkedDone();
    void takenAwayWhileWritten_data();
    void takenAwayWhileWritten();
    void notARegularFile();
};

void TestRunJournal::read_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("done");   // file names, in order
    QTest::addColumn<QString>("unfinished"); // "" for none
    QTest::addColumn<QStringList>("clashes");
    QTest::addColumn<bool>("ended");

    QTest::newRow("head only") << Head << QStringList() << "" << QStringList() << false;
    QTest::newRow("one done, one under way") << Head + b(2, "c") + "D\n" + b(1, "b")
                                             << QStringList{"c"} << "b" << QStringList() << false;
    QTest::newRow("a begin followed by another failed")
        << Head + b(2, "c") + b(1, "b") + "D\n"
        << QStringList{"b"} << "" << QStringList() << false;
    QTest::newRow("clash, then a file")
        << Head + "C,2,\"/in/c\",\"\",\"/out/\"\n" + b(1, "b") + "D\n"
        << QStringList{"b"} << "" << QStringList{"c"} << false;
    QTest::newRow("a line cut short by a kill is no line")
        << Head + b(2, "c") + "D\n" + b(1, "b").chopped(5) << QStringList{"c"} << ""
        << QStringList() << false;
    QTest::newRow("ended") << Head + b(2, "c") + "D\nEND\n"
                           << QStringList{"c"} << "" << QStringList() << true;
    QTest::newRow("a line we did not write is skipped")
        << Head + "B,x,\"/in/c\"\n" + b(1, "b") + "D\n"
        << QStringList{"b"} << "" << QStringList() << false;
    QTest::newRow("room reserved behind the last line")
        << Head2 + b(2, "c") + "D\n" + b(1, "b") + QByteArray(300, '\0') << QStringList{"c"} << "b"
        << QStringList() << false;
    QTest::newRow("ended with its count") << Head2 + b(2, "c") + "D\n" + b(1, "b") + "END,1\n"
                                          << QStringList{"c"} << "b" << QStringList() << true;
    QTest::newRow("a stretch longer than any line is passed over")
        << Head2 + b(2, "c") + QByteArray(300000, 'x') + "D\n" + b(1, "b") + "D\n"
        << QStringList{"b"} << "" << QStringList() << false;
    QTest::newRow("line breaks between the lines")
        << Head2 + QByteArray(600000, '\n') + b(2, "c") + QByteArray(3, '\n') + "D\n"
        << QStringList{"c"} << "" << QStringList() << false;
    QTest::newRow("an undo's marks count once")
        << Head2 + b(2, "c") + "D\n" + b(1, "b") + "D\nEND,2\nR,1\nR,1\nUNDONE,1\nR,1\nUNDONE,1\n"
        << QStringList{"c", "b"} << "" << QStringList() << true;
}

void TestRunJournal::read() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, done);
    QFETCH(QString, unfinished);
    QFETCH(QStringList, clashes);
    QFETCH(bool, ended);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    QVERIFY(writeBytes(path, text));

    const std::optional<Journal> journal = readJournal(path);

    QVERIFY(journal);
    QCOMPARE(journal->kind, RunKind::Move);
    QCOMPARE(journal->dataFile, QStringLiteral("/data/job.KVX"));
    QStringList doneNames;
    for (const JournalEntry& e : journal->done)
        doneNames << e.target.mid(5);
    QCOMPARE(doneNames, done);
    QCOMPARE(journal->unfinished ? journal->unfinished->target.mid(5) : QString(), unfinished);
    QStringList clashNames;
    for (const JournalEntry& e : journal->clashes)
        clashNames << e.source.mid(4);
    QCOMPARE(clashNames, clashes);
    QCOMPARE(journal->ended, ended);
    QCOMPARE(journalHasEnded(path), ended);
    // Each number an undo took back counts once, however often it is marked.
    QCOMPARE(QSet<int>(journal->returned.cbegin(), journal->returned.cend()).size(),
             journal->returned.size());
}

void TestRunJournal::notAJournal_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty: killed while creating it") << QByteArray();
    QTest::newRow("head cut short") << Head.chopped(1);
    QTest::newRow("another kind of file") << QByteArray("CurrentPosition=0\r\n");
}

void TestRunJournal::notAJournal() {
    QFETCH(QByteArray, text);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    QVERIFY(writeBytes(path, text));
    QVERIFY(!readJournal(path));
    QVERIFY(!readJournal(tmp.filePath(QStringLiteral("missing"))));
    QVERIFY(journalHasEnded(tmp.filePath(QStringLiteral("missing"))));
}

// Paths with any character come back as written, each line one line:
// quotes, commas, line breaks, the escape character itself, non-ASCII
// letters. An undo's marks say which files it took back.
void TestRunJournal::writtenReadsBack() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    const QString odd = QStringLiteral("猫 \"1\", b\nc\r%41%\t.jpg");
    const JournalEntry oddEntry{7, "/in/" + odd, "/out/" + odd, QStringLiteral("/out/\n/")};
    const QString oddData = QStringLiteral("/data/猫\n%0A.KVX");
    {
        JournalWriter writer(path, RunKind::Copy, oddData);
        writer.begin(entry(3, QStringLiteral("d")));
        writer.done();
        writer.clash(entry(2, QStringLiteral("c")));
        writer.begin(oddEntry);
        writer.made({12, 34});
        writer.done();
        writer.begin(entry(1, QStringLiteral("b")));
        writer.made({56, 78});
        writer.end(2);
    }
    QCOMPARE(readBytes(path).count('\n'), 10);
    QVERIFY(journalHasEnded(path));
    markJournalUndone(path, {1}, 1);

    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->kind, RunKind::Copy);
    QVERIFY(!journal->isUndo());
    QCOMPARE(journal->dataFile, oddData);
    QCOMPARE(journal->done, (QList<JournalEntry>{entry(3, QStringLiteral("d")), oddEntry}));
    QCOMPARE(journal->clashes, QList<JournalEntry>{entry(2, QStringLiteral("c"))});
    QCOMPARE(journal->unfinished, std::optional(entry(1, QStringLiteral("b"))));
    QCOMPARE(journal->made, std::optional(FileIdentity{56, 78}));
    QCOMPARE(journal->returned, QList<int>{1});
    QVERIFY(journal->ended);
    QVERIFY(journal->undone);
}

void TestRunJournal::tokenAndTrashClaims_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("infos"); // "<info file>|<device>|<inode>", sorted
    const QByteArray k = "K,0123456789abcdef\n";
    const QString token = QStringLiteral("0123456789abcdef");
    QTest::newRow("token right after the head") << Head2 + k + b(1, "b") + "D\n"
                                                << token << QStringList();
    // A token becomes part of file names: only one as a run writes it counts.
    QTest::newRow("token after another line") << Head2 + b(1, "b") + k << "" << QStringList();
    QTest::newRow("second token") << Head2 + k + "K,fedcba9876543210\n" << token << QStringList();
    QTest::newRow("token too short") << Head2 + "K,0123456789abcde\n"
                                     << "" << QStringList();
    QTest::newRow("token too long") << Head2 + "K,0123456789abcdef0\n"
                                    << "" << QStringList();
    QTest::newRow("token with a path separator") << Head2 + "K,0123456789ab/def\n"
                                                 << "" << QStringList();
    QTest::newRow("token with a wildcard") << Head2 + "K,0123456789abcde*\n"
                                           << "" << QStringList();
    QTest::newRow("trash claims")
        << Head2 + k + "T,1,2,\"/t/info/a.jpg.trashinfo\"\nT,3,4,\"/t/info/b%0A.jpg.trashinfo\"\n" +
               b(1, "b")
        << token << QStringList{"/t/info/a.jpg.trashinfo|1|2", "/t/info/b\n.jpg.trashinfo|3|4"};
    QTest::newRow("trash claims without an identity or a path")
        << Head2 + "T,x,2,\"/t/info/a\"\nT,1,,\"/t/info/b\"\nT,1,2\nT,1,2,\"/t/info/c\",\"\"\n"
        << "" << QStringList();
}

// The run's token ("K") and the info files it claimed in the trash ("T"):
// what recovery may remove as the run's own, and nothing else.
void TestRunJournal::tokenAndTrashClaims() {
    QFETCH(QByteArray, text);
    QFETCH(QString, token);
    QFETCH(QStringList, infos);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    QVERIFY(writeBytes(path, text));

    const std::optional<Journal> journal = readJournal(path);

    QVERIFY(journal);
    QCOMPARE(journal->token, token);
    QStringList read;
    for (auto it = journal->trashInfos.cbegin(); it != journal->trashInfos.cend(); ++it)
        read << it.key() + QLatin1Char('|') + QString::number(it.value().device) +
                    QLatin1Char('|') + QString::number(it.value().inode);
    read.sort();
    QCOMPARE(read, infos);
}

void TestRunJournal::tokenAndTrashClaimsReadBack() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    const QString odd = QStringLiteral("/t/info/猫 \"1\", b\nc%41.jpg.trashinfo");
    const QString token = QStringLiteral("fedcba9876543210");
    {
        JournalWriter writer(path, RunKind::Move, QString(), token);
        writer.trashClaims({{odd, {5, 6}}, {QStringLiteral("/t/info/a.jpg.trashinfo"), {7, 8}}});
        writer.begin(entry(0, QStringLiteral("a")));
    }
    std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->token, token);
    const QHash<QString, FileIdentity> claimed{{odd, {5, 6}},
                                               {QStringLiteral("/t/info/a.jpg.trashinfo"), {7, 8}}};
    QCOMPARE(journal->trashInfos, claimed);
    QCOMPARE(journal->unfinished, std::optional(entry(0, QStringLiteral("a"))));

    // Without a token the journal has no "K" line and reads with none.
    { JournalWriter writer(path, RunKind::Move, QString()); }
    journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->token, QString());
    QVERIFY(!readBytes(path).contains("\nK,"));
}

// A start decides from the head and the end alone whether a journal is
// complete and how many files an undo can still take back.
void TestRunJournal::startReadsOnlyTheEnd_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("undoable");
    const QByteArray lines = b(2, "c") + "D\n" + b(1, "b") + "D\n";
    QTest::newRow("cut short") << Head2 + lines << false << 0;
    QTest::newRow("cut short, room reserved")
        << Head2 + lines + QByteArray(70000, '\0') << false << 0;
    QTest::newRow("ended") << Head2 + lines + "END,2\n" << true << 2;
    QTest::newRow("undo took back one") << Head2 + lines + "END,2\nR,1\nUNDONE,1\n" << true << 1;
    QTest::newRow("undo took back all") << Head2 + lines + "END,2\nR,1\nR,0\nUNDONE,0\n"
                                        << true << 0;
    QTest::newRow("an undo's own journal")
        << QByteArray("velkar-journal,2,undo-move,\"\"\n") + lines + "END,2\n"
        << true << 0;
    QTest::newRow("older program, ended") << Head + lines + "END\n" << true << 2;
    QTest::newRow("older program, undone") << Head + lines + "END\nUNDONE\n" << true << 0;
}

void TestRunJournal::startReadsOnlyTheEnd() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ended);
    QFETCH(int, undoable);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    QVERIFY(writeBytes(path, text));

    const JournalState state = readJournalState(path);

    QVERIFY(state.exists);
    QCOMPARE(state.ended, ended);
    QCOMPARE(state.undoable, undoable);
    QCOMPARE(journalHasEnded(path), ended);
    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->ended, ended);
}

// A run of thousands of files grows the journal's file many times over; at
// the end it holds the lines and nothing of the space reserved for more.
void TestRunJournal::growsWithoutWarnings() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    constexpr int Files = 3000;
    {
        JournalWriter writer(path, RunKind::Move, QStringLiteral("/data/job.KVX"));
        for (int i = 0; i < Files; ++i) {
            writer.begin(entry(i, QString::number(i)));
            writer.done();
        }
        writer.end(Files);
    }

    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->done.size(), Files);
    QCOMPARE(journal->done.last(), entry(Files - 1, QString::number(Files - 1)));
    QVERIFY(journal->ended);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().endsWith("D\nEND,3000\n"));
}

namespace {
// An ended journal of many files at path, as the last run leaves it.
void writeLongJournal(const QString& path) {
    JournalWriter writer(path, RunKind::Copy, QStringLiteral("/data/old.KVX"));
    for (int i = 0; i < 3000; ++i) {
        writer.begin(entry(i, QStringLiteral("old") + QString::number(i)));
        writer.done();
    }
    writer.end(3000);
}
} // namespace

// A run's journal takes the place of the last run's, which may be far
// longer: nothing of the old one shows through, neither while the run
// writes (as a kill would leave it) nor once it has ended.
void TestRunJournal::replacesTheLastJournal() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    writeLongJournal(path);
    {
        JournalWriter writer(path, RunKind::Move, QStringLiteral("/data/job.KVX"));
        writer.begin(entry(2, QStringLiteral("c")));
        writer.done();
        writer.begin(entry(1, QStringLiteral("b")));

        const std::optional<Journal> journal = readJournal(path);
        QVERIFY(journal);
        QCOMPARE(journal->kind, RunKind::Move);
        QCOMPARE(journal->dataFile, QStringLiteral("/data/job.KVX"));
        QCOMPARE(journal->done, QList<JournalEntry>{entry(2, QStringLiteral("c"))});
        QCOMPARE(journal->unfinished, std::optional(entry(1, QStringLiteral("b"))));
        QVERIFY(!journal->ended);
        QVERIFY(!journalHasEnded(path));
        QVERIFY(!readBytes(path).contains("old"));

        writer.done();
        writer.end(2);
    }
    QCOMPARE(readBytes(path), Head2 + "B,2,\"/in/c\",\"/out/c\",\"\"\nD\n"
                                      "B,1,\"/in/b\",\"/out/b\",\"\"\nD\nEND,2\n");
    const JournalState state = readJournalState(path);
    QVERIFY(state.ended);
    QCOMPARE(state.undoable, 2);
}

// On a full disk the journal fails at the start of a file, before the
// file is touched, never after it: a file moved but not marked done would
// stay in the job although it has left its place. Files are begun until
// the disk is full; every one begun can still be given its "I" and "D",
// and the journal its end.
void TestRunJournal::begunFileCanAlwaysBeMarkedDone() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    int begun = 0;
    QString failure;
    {
        FileSizeLimit diskFull(100000);
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        JournalWriter writer(path, RunKind::Copy, QStringLiteral("/data/job.KVX"));
        for (;; ++begun) {
            try {
                writer.begin(entry(begun, QString(200 + begun % 7, QLatin1Char('n'))));
            } catch (const IOError& e) {
                failure = e.message();
                break;
            }
            writer.made({quint64(begun), ~quint64(0)});
            writer.done();
        }
        writer.end(begun);
    }
    QCOMPARE(failure, IOError(path, FileSizeLimit::reason()).message());
    QVERIFY2(begun > 100, qPrintable(QString::number(begun)));
    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->done.size(), begun);
    QVERIFY(journal->ended);
    QCOMPARE(readJournalState(path).undoable, begun);
}

// Another program cuts the journal short, removes it, puts another file in
// its place or overwrites its head while a run writes it: the next line
// fails with the reason, and the program goes on.
void TestRunJournal::takenAwayWhileWritten_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("overLastJournal"); // written where a long journal was
    for (const bool over : {false, true}) {
        const char* where = over ? ", over the last journal" : "";
        QTest::addRow("cut short%s", where) << "truncate" << over;
        QTest::addRow("removed%s", where) << "remove" << over;
        QTest::addRow("replaced%s", where) << "replace" << over;
        QTest::addRow("head overwritten with zeros%s", where) << "zero" << over;
    }
}

void TestRunJournal::takenAwayWhileWritten() {
    QFETCH(QString, how);
    QFETCH(bool, overLastJournal);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    if (overLastJournal)
        writeLongJournal(path);
    JournalWriter writer(path, RunKind::Move, QStringLiteral("/data/job.KVX"));
    writer.begin(entry(2, QStringLiteral("c")));
    writer.done();
    if (how == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(path, 0));
    } else if (how == QLatin1String("zero")) {
        // In place: the same file, at the same size.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(Head2.size(), '\0')), Head2.size());
    } else if (how == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else {
        const QString other = tmp.filePath(QStringLiteral("other"));
        QVERIFY(writeBytes(other, Head));
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
    }

    QVERIFY_THROWS_EXCEPTION(IOError, writer.begin(entry(1, QStringLiteral("b"))));
    QVERIFY_THROWS_EXCEPTION(IOError, writer.end(1));
}

// A journal that is not a file (here a link to a device that never ends)
// is neither read nor written, and says why.
void TestRunJournal::notARegularFile() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QVERIFY_THROWS_EXCEPTION(IOError, readJournal(path));
    QVERIFY_THROWS_EXCEPTION(IOError, readJournalState(path));
    QVERIFY_THROWS_EXCEPTION(IOError, markJournalUndone(path, {0}, 0));
    try {
        JournalWriter writer(path, RunKind::Move, QString());
        QFAIL("a journal was written to a device");
    } catch (const IOError& e) {
        QCOMPARE(e.path(), path);
    }
    QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/zero"));

    // Nor is a link to someone's file followed and the file cut short.
    const QString theirs = tmp.filePath(QStringLiteral("notes.txt"));
    const QString linked = tmp.filePath(QStringLiteral("UNDO.JOURNAL"));
    QVERIFY(writeBytes(theirs, "keep me"));
    QVERIFY(QFile::link(theirs, linked));
    QVERIFY_THROWS_EXCEPTION(IOError, JournalWriter(linked, RunKind::Move, QString()));
    QCOMPARE(readBytes(theirs), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_RunJournal.moc"
