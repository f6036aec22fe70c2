// The run journal as the next start reads it: which files count as done,
// which was under way, what a kill mid-line leaves, and that what the
// writer writes reads back.

#include "sorting/RunJournal.h"
#include "support/FileSizeLimit.h"
#include "support_movecopy.h"
#include "util/Errors.h"

#include <QtTest>

using namespace velkar;
using namespace velkar::test;

namespace {

const QByteArray Head = "velkar-journal,1,move,\"/data/job.KVX\"\n";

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
    void growsWithoutWarnings();
    void begunFileCanAlwaysBeMarkedDone();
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

// Paths with quotes, commas and non-ASCII letters come back as written.
void TestRunJournal::writtenReadsBack() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("UNDO.JOURNAL"));
    const JournalEntry odd{7, QStringLiteral("/in/猫 \"1\", b.jpg"),
                           QStringLiteral("/out/猫 \"1\", bA.jpg"), QStringLiteral("/out/")};
    {
        JournalWriter writer(path, RunKind::UndoCopy, QStringLiteral("/data/猫.KVX"));
        writer.begin(entry(3, QStringLiteral("d")));
        writer.done();
        writer.clash(entry(2, QStringLiteral("c")));
        writer.begin(odd);
        writer.done();
        writer.end();
    }
    markJournalUndone(path);
    QVERIFY(journalHasEnded(path));

    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->kind, RunKind::UndoCopy);
    QVERIFY(journal->isUndo());
    QCOMPARE(journal->dataFile, QStringLiteral("/data/猫.KVX"));
    QCOMPARE(journal->done, (QList<JournalEntry>{entry(3, QStringLiteral("d")), odd}));
    QCOMPARE(journal->clashes, QList<JournalEntry>{entry(2, QStringLiteral("c"))});
    QVERIFY(!journal->unfinished);
    QVERIFY(journal->ended);
    QVERIFY(journal->undone);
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
        writer.end();
    }

    const std::optional<Journal> journal = readJournal(path);
    QVERIFY(journal);
    QCOMPARE(journal->done.size(), Files);
    QCOMPARE(journal->done.last(), entry(Files - 1, QString::number(Files - 1)));
    QVERIFY(journal->ended);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().endsWith("D\nEND\n"));
}

// On a full disk the journal fails at the start of a file, before the
// file is touched, never at its end: a file moved but not marked done
// would stay in the job although it has left its place. The begin line
// here ends right at the edge of the journal's first 4 KB, where the done
// line after it needs more room than the disk has.
void TestRunJournal::begunFileCanAlwaysBeMarkedDone() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("RUN.JOURNAL"));
    const QString data = QStringLiteral("/data/job.KVX");
    const auto name = [](qsizetype length) { return QString(length, QLatin1Char('n')); };
    // The size of the head and one begin line, as written, for a name length.
    const auto written = [&](qsizetype length) {
        {
            JournalWriter writer(path, RunKind::Move, data);
            writer.begin(entry(0, name(length)));
            writer.end();
        }
        return QFileInfo(path).size() - qint64(sizeof "END\n" - 1);
    };
    const qint64 shortest = written(1);
    const qint64 perLetter = written(2) - shortest;
    QVERIFY(perLetter > 0);
    const qsizetype length = 1 + (4095 - shortest + perLetter - 1) / perLetter;
    const qint64 size = written(length);
    QVERIFY2(size >= 4095 && size <= 4096, qPrintable(QString::number(size)));

    FileSizeLimit diskFull(4096);
    if (!diskFull.active())
        QSKIP("needs a file size limit");
    JournalWriter writer(path, RunKind::Move, data);
    bool begun = false;
    try {
        writer.begin(entry(0, name(length)));
        begun = true;
        writer.done();
    } catch (const IOError& e) {
        QVERIFY2(!begun, "a file begun could not be marked done");
        QCOMPARE(e.message(), IOError(path, FileSizeLimit::reason()).message());
    }
    QVERIFY(!begun);
}

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_RunJournal.moc"
