// Recovery removes only files the interrupted run proves its own: a
// temporary copy whose name carries the token of the run the journal
// names, and a trash info file whose identity the run's journal recorded
// when the run made it. Journals are made by hand here, as anyone may write
// one into the program folder; the user's files that they name must stay.

#include "core/JobModel.h"
#include "sorting/RunRecovery.h"
#include "sorting/Trash.h"
#include "support_movecopy.h"

#include <QtTest>

using namespace velkar;
using namespace velkar::test;

namespace {

const QString RunToken = QStringLiteral("0123456789abcdef");

struct RecoveryFixture : MoveCopyFixture {
    QString trash = makeFolder(tmp.path(), QStringLiteral("Trash")).chopped(1);
    ProgramPaths paths() const { return ProgramPaths(program, QStringLiteral("velkar")); }
    QString trashed(const QString& name) const { return trash + QStringLiteral("/files/") + name; }

    // A file in the trash as a file manager puts it there: the file and its
    // info file.
    TrashEntry trashFile(const QString& name) {
        makeFolder(trash, QStringLiteral("files"));
        makeFolder(trash, QStringLiteral("info"));
        const TrashEntry entry = Trash::entryOfFile(trashed(name));
        [&] {
            QVERIFY(writeBytes(entry.file, "in the trash"));
            QVERIFY(writeBytes(entry.info, Trash::infoContent(in + name, QDateTime())));
        }();
        return entry;
    }
};

} // namespace

class TestRecoveryOwnFiles : public QObject {
    Q_OBJECT

private slots:
    void temporaryCopies_data();
    void temporaryCopies();
    void trashInfos_data();
    void trashInfos();
};

void TestRecoveryOwnFiles::temporaryCopies_data() {
    QTest::addColumn<QString>("token"); // in the journal
    QTest::addColumn<QString>("name");  // of the file in the target folder
    QTest::addColumn<bool>("removed");
    QTest::newRow("a user's file named like a temporary, a journal without token")
        << QString() << QStringLiteral(".velkar-copy-abc123") << false;
    QTest::newRow("a user's file named like a temporary")
        << RunToken << QStringLiteral(".velkar-copy-abc123") << false;
    QTest::newRow("another run's temporary")
        << RunToken << QStringLiteral(".velkar-copy-fedcba9876543210-abc123") << false;
    QTest::newRow("the run's own temporary")
        << RunToken << QStringLiteral(".velkar-copy-0123456789abcdef-abc123") << true;
}

// A copy killed while it wrote: the journal's last line begins a copy into
// a folder that holds a file named like a temporary copy.
void TestRecoveryOwnFiles::temporaryCopies() {
    QFETCH(QString, token);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    RecoveryFixture f;
    const QString source = f.in + QStringLiteral("a.jpg");
    QVERIFY(writeBytes(source, contentFor(1)));
    QVERIFY(writeBytes(f.out + name, "the user's"));
    {
        JournalWriter journal(f.log(runJournalName()), RunKind::Copy, QString(), token);
        journal.begin({0, source, f.out + QStringLiteral("a.jpg"), f.out});
    }

    SystemFileOps ops;
    const RecoveryReport report = recoverInterruptedRun(f.paths(), ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QVERIFY(report.recovered);
    QCOMPARE(entryExists(f.out + name), !removed);
    QCOMPARE(readBytes(source), contentFor(1));
}

void TestRecoveryOwnFiles::trashInfos_data() {
    QTest::addColumn<QString>("journals");
    QTest::addColumn<bool>("removed");
    // An undo that had put the file back was cut short before it removed
    // the info file; the undo's journal names a file of the user's trash.
    QTest::newRow("an undo journal names the user's own trash") << "undo" << false;
    QTest::newRow("the run's journal has another info file's identity")
        << "undo, run with another identity" << false;
    QTest::newRow("the info file the run made") << "undo, run that made it" << true;
    // A move cut short with the user's trashed file as its target.
    QTest::newRow("a move journal names the user's trashed file") << "move" << false;
}

void TestRecoveryOwnFiles::trashInfos() {
    QFETCH(QString, journals);
    QFETCH(bool, removed);
    RecoveryFixture f;
    const TrashEntry theirs = f.trashFile(QStringLiteral("x.jpg"));
    const std::optional<FileIdentity> info = fileIdentity(theirs.info);
    QVERIFY(info);
    const QString back = f.in + QStringLiteral("x.jpg");
    const JournalEntry sent{0, back, theirs.file, trashAssignment()};

    if (journals.startsWith(QLatin1String("undo, run"))) {
        const FileIdentity recorded = journals.endsWith(QLatin1String("made it"))
                                          ? *info
                                          : FileIdentity{info->device, info->inode + 1};
        JournalWriter run(f.log(runJournalName()), RunKind::Move, QString(), RunToken);
        run.trashClaims({{theirs.info, recorded}});
        run.begin(sent);
        run.done();
        run.end(1);
    }
    if (journals.startsWith(QLatin1String("undo"))) {
        // The file is back where the run took it from.
        QVERIFY(QFile::rename(theirs.file, back));
        JournalWriter undo(f.log(undoJournalName()), RunKind::UndoMove, QString(), RunToken);
        undo.begin({0, theirs.file, back, trashAssignment()});
        undo.done();
        undo.clash({1, f.in + QStringLiteral("other.jpg"), QString(), f.out}); // lets the D out
    } else {
        QVERIFY(writeBytes(back, contentFor(2)));
        JournalWriter run(f.log(runJournalName()), RunKind::Move, QString(), RunToken);
        run.begin(sent);
    }

    SystemFileOps ops;
    const RecoveryReport report = recoverInterruptedRun(f.paths(), ops);
    QVERIFY(report.recovered);
    QCOMPARE(entryExists(theirs.info), !removed);
}

QTEST_GUILESS_MAIN(TestRecoveryOwnFiles)
#include "tst_RecoveryOwnFiles.moc"
