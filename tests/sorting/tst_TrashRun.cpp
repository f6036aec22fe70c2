// Move runs with files assigned to the trash: they go to the desktop's
// trash, with info files the file manager restores them from, and are
// listed in TRASHED.TXT; undo brings them back and drops the info files; a
// copy leaves them; a volume without a trash keeps them; a run killed midway
// is completed at the next start without an info file for a file that never
// reached the trash.

#include "core/DataFile.h"
#include "core/StatusTexts.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

namespace {

const char ChildSwitch[] = "--trash-child";

// A move fixture whose home trash is in its own temporary data folder.
struct TrashRunFixture : MoveCopyFixture {
    QString dataHome = makeFolder(tmp.path(), QStringLiteral("data")).chopped(1);
    QString trash = dataHome + QStringLiteral("/Trash");
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");

    TrashRunFixture() { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome)); }
    ~TrashRunFixture() {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString trashed(const QString& name) const { return trash + QStringLiteral("/files/") + name; }
    QString info(const QString& name) const {
        return trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    }
    QStringList infos() const { return folderEntries(trash + QStringLiteral("/info")); }
    ProgramPaths paths() const { return ProgramPaths(program, QStringLiteral("velkar")); }
};

QByteArray logLines(const QList<std::pair<QString, QString>>& lines) {
    QByteArray out;
    for (const auto& [first, second] : lines)
        appendLogLine(out, first, second);
    return out;
}

} // namespace

class TestTrashRun : public QObject {
    Q_OBJECT

private slots:
    void moveSendsToTrashAndUndoBringsBack();
    void copyLeavesTrashFiles();
    void volumeWithoutTrashKeepsTheFile();
    void infoOnDiskBeforeItsFileMoves();
    void killedMidRunIsCompleted_data();
    void killedMidRunIsCompleted();
};

void TestTrashRun::moveSendsToTrashAndUndoBringsBack() {
    TrashRunFixture f;
    const QString a = f.in + QStringLiteral("a.jpg");
    const QString b = f.in + QStringLiteral("b 100%.jpg");
    const QString c = f.in + QStringLiteral("c.jpg");
    f.setJob({{a, trashAssignment()}, {b, trashAssignment()}, {c, f.out}});
    const QByteArray bytesA = readBytes(a);
    const QByteArray bytesB = readBytes(b);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const MoveCopyResult result = f.run(TransferMode::Move);

    QCOMPARE(result.processed, 3);
    QCOMPARE(result.trashed, 2);
    QCOMPARE(result.trashLeft, 0);
    QVERIFY(!entryExists(a) && !entryExists(b));
    QCOMPARE(readBytes(f.trashed(QStringLiteral("a.jpg"))), bytesA);
    QCOMPARE(readBytes(f.trashed(QStringLiteral("b 100%.jpg"))), bytesB);
    QCOMPARE(f.job.fileCount(), 0);
    // The file manager restores from the old path, percent-encoded, and
    // shows the local time of deletion.
    const QByteArray info = readBytes(f.info(QStringLiteral("b 100%.jpg")));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(.*)\n$"))
            .match(QString::fromUtf8(info));
    QVERIFY2(match.hasMatch(), info.constData());
    QCOMPARE(match.captured(1),
             QString::fromLatin1(QUrl::toPercentEncoding(QFile::encodeName(b), "/")));
    QVERIFY(match.captured(1).endsWith(QStringLiteral("/b%20100%25.jpg")));
    const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
    QVERIFY2(deleted >= before && deleted <= QDateTime::currentDateTime(),
             qPrintable(match.captured(2)));
    // Thrown away and moved, each in its own log; files visited last first.
    QCOMPARE(readBytes(f.log(movedLogName())), logLines({{c, f.out + QStringLiteral("c.jpg")}}));
    QCOMPARE(readBytes(f.log(trashedLogName())),
             logLines({{b, f.trashed(QStringLiteral("b 100%.jpg"))},
                       {a, f.trashed(QStringLiteral("a.jpg"))}}));

    SystemFileOps ops;
    UndoRun undo(f.job, f.paths(), f.status, ops, [](const QString&) {});
    const UndoResult undone = undo.run();
    QCOMPARE(undone.processed, 3);
    QCOMPARE(undone.failed, 0);
    QCOMPARE(readBytes(a), bytesA);
    QCOMPARE(readBytes(b), bytesB);
    QCOMPARE(folderEntries(f.trash + QStringLiteral("/files")), QStringList());
    QCOMPARE(f.infos(), QStringList());
    // Back in the job, still thrown away, for the user to think again.
    QCOMPARE(f.job.files(), (QStringList{a, b, c}));
    QCOMPARE(f.job.assignments(), (QStringList{trashAssignment(), trashAssignment(), f.out}));
}

void TestTrashRun::copyLeavesTrashFiles() {
    TrashRunFixture f;
    const QString a = f.in + QStringLiteral("a.jpg");
    const QString c = f.in + QStringLiteral("c.jpg");
    f.setJob({{a, trashAssignment()}, {c, f.out}});
    const QByteArray bytesA = readBytes(a);

    const MoveCopyResult result = f.run(TransferMode::Copy);

    QCOMPARE(result.processed, 1);
    QCOMPARE(result.trashLeft, 1);
    QCOMPARE(readBytes(a), bytesA);
    QVERIFY(!entryExists(f.trash));
    QCOMPARE(f.job.files(), QStringList{a});
    QCOMPARE(f.job.assignments(), QStringList{trashAssignment()});
    QCOMPARE(f.status.panelText(StatusSink::Panel::Message), statusText::trashFilesLeft(1));
    QCOMPARE(logsIn(f.program), QStringList{copiedLogName()});
}

void TestTrashRun::volumeWithoutTrashKeepsTheFile() {
    TrashRunFixture f;
    const QString a = f.in + QStringLiteral("a.jpg");
    const QString c = f.in + QStringLiteral("c.jpg");
    f.setJob({{a, trashAssignment()}, {c, f.out}});
    const QByteArray bytesA = readBytes(a);
    // "in" is a volume of its own, where a file stands in the place of the
    // user's trash folder.
    const QString top = f.in.chopped(1);
    QVERIFY(writeBytes(top + QStringLiteral("/.Trash-") + QString::number(::getuid()), "x"));
    SystemFileOps ops;
    MoveCopyRun run(f.job, f.paths(), f.status, ops, [](const QString&) {});
    run.trash().setVolumeOf([top](const QString& path) -> std::optional<Trash::Volume> {
        const std::optional<Trash::Volume> real = Trash::systemVolumeOf(path);
        if (real && path.startsWith(top + QLatin1Char('/')))
            return Trash::Volume{real->device + 1, top};
        return real;
    });

    const MoveCopyResult result = run.run(TransferMode::Move);

    QCOMPARE(result.processed, 1);
    QCOMPARE(result.trashed, 0);
    QCOMPARE(result.trashLeft, 1);
    QCOMPARE(result.failed, 0);
    QCOMPARE(readBytes(a), bytesA);
    QCOMPARE(f.job.files(), QStringList{a});
    QCOMPARE(f.job.assignments(), QStringList{trashAssignment()});
    QCOMPARE(f.status.panelText(StatusSink::Panel::Message), statusText::trashFilesLeft(1));
    QCOMPARE(f.infos(), QStringList());
    QVERIFY(!entryExists(f.log(trashedLogName())));
}

// Each info file is flushed before its file moves into the trash, though
// not one by one; a run stopped after its first file leaves no info file for
// the files that stayed.
void TestTrashRun::infoOnDiskBeforeItsFileMoves() {
    TrashRunFixture f;
    QList<std::pair<QString, QString>> entries;
    for (int i = 0; i < 4; ++i)
        entries.append({f.in + QStringLiteral("f%1.jpg").arg(i), trashAssignment()});
    f.setJob(entries);
    QStringList events;
    SystemFileOps ops([&](FileStep step, const QString& path) {
        if (step == FileStep::Sync)
            events << QStringLiteral("sync ") + fileNamePart(path);
        else if (step == FileStep::Rename)
            events << QStringLiteral("move ") + fileNamePart(path);
        return 0;
    });
    MoveCopyRun run(f.job, f.paths(), f.status, ops, [](const QString&) {});
    run.setProgressCallback([&](const RunProgress& progress) {
        if (progress.filesDone == 1)
            run.requestStop();
    });

    const MoveCopyResult result = run.run(TransferMode::Move);

    QCOMPARE(result.trashed, 1);
    QVERIFY(result.stopped);
    // Files are visited last first: f3 went, the others stayed.
    const QStringList expected{
        QStringLiteral("sync f3.jpg.trashinfo"), QStringLiteral("sync f2.jpg.trashinfo"),
        QStringLiteral("sync f1.jpg.trashinfo"), QStringLiteral("sync f0.jpg.trashinfo"),
        QStringLiteral("move f3.jpg")};
    QCOMPARE(events, expected);
    QCOMPARE(f.infos(), QStringList{QStringLiteral("f3.jpg.trashinfo")});
    QCOMPARE(readBytes(f.trashed(QStringLiteral("f3.jpg"))), contentFor(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readBytes(entries.at(i).first), contentFor(i));
}

void TestTrashRun::killedMidRunIsCompleted_data() {
    QTest::addColumn<QString>("killAt");
    QTest::addColumn<int>("inTrash"); // files in the trash after the recovery
    // Before the third rename: its info file is claimed and its journal
    // line written, but the file never went.
    QTest::newRow("before a rename") << "rename" << 2;
    // After the third rename, before its journal line: the disk tells.
    QTest::newRow("after a rename") << "done" << 3;
}

void TestTrashRun::killedMidRunIsCompleted() {
    QFETCH(QString, killAt);
    QFETCH(int, inTrash);
    TrashRunFixture f;
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << f.in + QStringLiteral("f%1.jpg").arg(i);
    f.setJob({{files[0], trashAssignment()},
              {files[1], trashAssignment()},
              {files[2], trashAssignment()},
              {files[3], trashAssignment()},
              {files[4], trashAssignment()}});
    const QString dataFile = f.tmp.filePath(QStringLiteral("job.KVX"));
    QVERIFY(writeBytes(dataFile, dataFileBytes(f.job.entries(), 0)));

    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        QStringList{QString::fromLatin1(ChildSwitch), f.dataHome, f.program, dataFile, killAt} +
            files);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    SystemFileOps ops;
    const RecoveryReport report = recoverInterruptedRun(f.paths(), ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QVERIFY(report.recovered);
    QCOMPARE(report.files, inTrash);
    // Last first: the highest numbers went to the trash.
    QList<std::pair<QString, QString>> logged;
    QStringList infos;
    QStringList left;
    for (int i = 4; i >= 0; --i) {
        const QString name = QFileInfo(files[i]).fileName();
        if (i >= 5 - inTrash) {
            QVERIFY2(!entryExists(files[i]), qPrintable(files[i]));
            QCOMPARE(readBytes(f.trashed(name)), contentFor(i));
            logged.append({files[i], f.trashed(name)});
            infos.prepend(name + QStringLiteral(".trashinfo"));
        } else {
            QCOMPARE(readBytes(files[i]), contentFor(i));
            left.prepend(files[i]);
        }
    }
    infos.sort();
    QCOMPARE(f.infos(), infos);
    QCOMPARE(readBytes(f.log(trashedLogName())), logLines(logged));
    const DataFileContent saved = parseDataFile(readTextFile(dataFile));
    QCOMPARE(saved.files, left);
    QCOMPARE(saved.assignments, QStringList(left.size(), trashAssignment()));

    // Undone after the start: every file back, no info file left.
    JobModel job;
    job.setFiles(saved.files, saved.assignments, saved.position);
    UndoRun undo(job, f.paths(), f.status, ops, [](const QString&) {});
    QCOMPARE(undo.run().processed, inTrash);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(readBytes(files[i]), contentFor(i));
    QCOMPARE(f.infos(), QStringList());
}

// The run of the kill test: every file given assigned to the trash, killed
// at the third file before its rename, or after it before the journal has
// its line.
static int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 7)
        return 2;
    qputenv("XDG_DATA_HOME", argv[2]);
    const ProgramPaths paths(QFile::decodeName(argv[3]), QStringLiteral("velkar"));
    const QString dataFile = QFile::decodeName(argv[4]);
    const QByteArray killAt = argv[5];
    QStringList files;
    for (int i = 6; i < argc; ++i)
        files << QFile::decodeName(argv[i]);

    int renames = 0;
    SystemFileOps ops([&](FileStep step, const QString&) {
        if (step == FileStep::Rename && ++renames == 3 && killAt == "rename")
            ::raise(SIGKILL);
        return 0;
    });
    JobModel job;
    job.setDataFileName(dataFile);
    job.setFiles(files, QStringList(files.size(), trashAssignment()), 0);
    MemoryStatusSink status;
    MoveCopyRun run(job, paths, status, ops, [&](const QString& path) {
        writeDataFile(job.entries(), job.currentIndex(), path);
    });
    run.setProgressCallback([&](const RunProgress& progress) {
        if (progress.filesDone == 3 && killAt == "done")
            ::raise(SIGKILL);
    });
    run.run(TransferMode::Move);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], ChildSwitch) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTrashRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TrashRun.moc"
