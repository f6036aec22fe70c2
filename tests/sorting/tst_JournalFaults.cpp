// The run journal when it is not what a run of this program left: written
// by hand or by an older version, cut short, removed or replaced by another
// program while a run writes it, or a link to a device that never ends. No
// such journal makes a start or a run lose a file or overwrite one of the
// user's, and none stops the program from starting.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RunRecovery.h"
#include "support_movecopy.h"
#include "support_runchild.h"
#include "support_runitems.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

class TestJournalFaults : public QObject {
    Q_OBJECT

private slots:
    void handMadeJournal_data();
    void handMadeJournal();
    void journalTakenAwayDuringRun_data();
    void journalTakenAwayDuringRun();
    void journalLinkedToDevice();
};

// A journal as a killed run left it: the first file moved, the second
// begun towards a name that holds a file. Only a journal of this program's
// own version can show that file not the run's; with an older one and the
// same bytes both files stay and the start says so. A file with other
// bytes is never the run's. The data file is changed only when it is one.
void TestJournalFaults::handMadeJournal_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<bool>("dataFileIsData");
    QTest::newRow("older journal, same bytes at the target") << 1 << true << true;
    QTest::newRow("same bytes, not made by the run") << 2 << true << true;
    QTest::newRow("other bytes at the target") << 1 << false << true;
    QTest::newRow("the head names a file that is no data file") << 2 << false << false;
}

void TestJournalFaults::handMadeJournal() {
    QFETCH(int, version);
    QFETCH(bool, sameBytes);
    QFETCH(bool, dataFileIsData);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 2, f.out);
    const QByteArray theirs = sameBytes ? items[0].bytes : QByteArray("the user's own");
    QVERIFY(writeBytes(items[0].target, theirs));
    QVERIFY(QFile::rename(items[1].source, items[1].target));
    const QString dataFile =
        dataFileIsData ? dataFilePath(f) : f.tmp.filePath(QStringLiteral("notes.txt"));
    const QByteArray dataBytes =
        dataFileIsData ? dataFileBytes({items[0].source, items[1].source}, {f.out, f.out}, 0)
                       : QByteArray("notes\n");
    QVERIFY(writeBytes(dataFile, dataBytes));
    const auto b = [](int index, const Item& it) {
        QByteArray line = "B," + QByteArray::number(index);
        appendQuotedUtf8(line += ',', it.source);
        appendQuotedUtf8(line += ',', it.target);
        return line + ",\"\"\n";
    };
    QByteArray head = "velkar-journal," + QByteArray::number(version) + ",move,";
    appendQuotedUtf8(head, dataFile);
    QVERIFY(
        writeBytes(f.log(runJournalName()), head + "\n" + b(1, items[1]) + "D\n" + b(0, items[0])));

    SystemFileOps ops;
    const RecoveryReport report =
        recoverInterruptedRun(ProgramPaths(f.program, QStringLiteral("velkar")), ops);

    const bool keptBoth = version == 1 && sameBytes;
    QCOMPARE(report.files, 1);
    QCOMPARE(report.keptBoth.size(), keptBoth ? 1 : 0);
    QCOMPARE(report.message().contains(QStringLiteral("確認できなかった 1 ﾌｧｲﾙ")), keptBoth);
    QCOMPARE(readBytes(items[0].source), items[0].bytes);
    QCOMPARE(readBytes(items[0].target), theirs);
    QCOMPARE(readBytes(f.log(movedLogName())).contains(items[0].source.toUtf8()), false);
    QCOMPARE(readBytes(f.log(existsLogName())).contains(items[0].source.toUtf8()), keptBoth);
    if (dataFileIsData) {
        QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
        QCOMPARE(parseDataFile(readTextFile(dataFile)).files, QStringList{items[0].source});
    } else {
        QCOMPARE(readBytes(dataFile), dataBytes);
        QCOMPARE(report.errors.size(), 1);
        QVERIFY2(report.errors.first().contains(dataFile), qPrintable(report.errors.first()));
    }
}

// Another program takes the journal away while a move writes it: the run
// stops before its next file, with the reason, and everything it moved is
// out of the job and in its log.
void TestJournalFaults::journalTakenAwayDuringRun_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("removed") << "remove";
    QTest::newRow("replaced") << "replace";
}

void TestJournalFaults::journalTakenAwayDuringRun() {
    QFETCH(QString, how);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 6, f.out);
    const QString journal = f.log(runJournalName());
    int renames = 0;
    SystemFileOps ops([&](FileStep step, const QString&) {
        if (step != FileStep::Rename || ++renames != 3)
            return 0;
        if (how == QLatin1String("truncate")) {
            QFile::resize(journal, 0);
        } else if (how == QLatin1String("remove")) {
            QFile::remove(journal);
        } else {
            writeBytes(f.tmp.filePath(QStringLiteral("other")), "other");
            ::rename(QFile::encodeName(f.tmp.filePath(QStringLiteral("other"))).constData(),
                     QFile::encodeName(journal).constData());
        }
        return 0;
    });

    const MoveCopyResult result = f.run(TransferMode::Move, &ops);

    QVERIFY(result.stopped);
    QCOMPARE(result.processed, 3);
    QVERIFY(!result.errors.isEmpty());
    QVERIFY2(result.errors.first().startsWith(journal), qPrintable(result.errors.first()));
    // The journal no longer tells what the run did; the result still does.
    QVERIFY(!result.undoable.has_value());
    QCOMPARE(result.done.size(), 3);
    for (const JournalEntry& entry : std::as_const(result.done))
        QVERIFY(entryExists(entry.target) && !entryExists(entry.source));
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    QCOMPARE(readBytes(f.log(movedLogName())).count("\r\n"), 3);
}

namespace {
// The memory a process holds, from /proc; 0 when it cannot be read.
qint64 residentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
} // namespace

// A journal that is a link to a device that never ends: a start reads
// nothing from it, reports it, sets it aside and offers no undo; the process
// is watched and ended should it grow past a bound, as one reading it would.
// A run will not write such a journal either.
void TestJournalFaults::journalLinkedToDevice() {
    MoveCopyFixture f;
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.log(runJournalName())));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), QStringLiteral("start"), QString(), f.program,
                 QString(), QString(), QStringLiteral("0")});
    QVERIFY(child.waitForStarted());
    constexpr qint64 Bound = qint64(1) << 30;
    qint64 peak = 0;
    QElapsedTimer clock;
    clock.start();
    while (!child.waitForFinished(20) && clock.elapsed() < 60000) {
        peak = qMax(peak, residentBytes(child.processId()));
        if (peak > Bound)
            break;
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("the start kept reading: %1 MB").arg(peak >> 20)));
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(said.contains(f.log(runJournalName())), qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral("undo unavailable\n")), qPrintable(said));
    // Set aside, so that the next start is not stopped by it again.
    const QString aside = f.log(runJournalName()) + QStringLiteral(".unreadable");
    QVERIFY2(said.contains(aside), qPrintable(said));
    QCOMPARE(QFileInfo(aside).symLinkTarget(), QStringLiteral("/dev/zero"));
    QVERIFY(!entryExists(f.log(runJournalName())));

    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.log(runJournalName())));
    const QList<Item> items = makeItems(f, 2, f.out);
    QVERIFY_THROWS_EXCEPTION(IOError, f.run(TransferMode::Move));
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QCOMPARE(countAtTarget(items), 0);
}

int main(int argc, char** argv) {
    return mainWithRunChild<TestJournalFaults>(argc, argv);
}

#include "tst_JournalFaults.moc"
