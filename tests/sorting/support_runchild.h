#pragma once

// A test program that kills runs: it starts itself again as the child that
// does the run (its first argument ChildSwitch) and kills it, or lets it
// kill itself, at a chosen step. mainWithRunChild is the main of such a
// program.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace velkar::test {

inline constexpr char ChildSwitch[] = "--movecopy-child";

// The data file of the fixture's job, for the runs that keep one.
inline QString dataFilePath(const MoveCopyFixture& f) {
    return f.tmp.filePath(QStringLiteral("job.KVX"));
}

// The file layer of the child, which can also be killed while it looks
// whether a name is taken ("Exists": a run looking for a new name).
class WatchedFileOps : public SystemFileOps {
public:
    using SystemFileOps::SystemFileOps;
    bool exists(const QString& path) const override {
        if (onExists)
            onExists();
        return SystemFileOps::exists(path);
    }
    std::function<void()> onExists;
};

// The run the kill tests kill: argv holds how ("move", "copy", "across",
// "link", "undo", or "start" for what a start does), the job list (lines of
// source TAB folder, percent-encoded), the program folder, the data file
// ("" for none), and the step and its count at which the child kills itself
// ("" for none: then it slows down so that the parent's kill lands inside
// the run, and says "running" once a few files are through).
inline int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 8)
        return 2;
    const QByteArray how = argv[2];
    const ProgramPaths paths(QFile::decodeName(argv[4]), QStringLiteral("velkar"));
    const QString dataFile = QFile::decodeName(argv[5]);
    const QByteArray killStep = argv[6];
    const int killAt = std::atoi(argv[7]);
    const bool copy = how == "copy";
    const bool across = how == "across";
    const bool link = how == "link";

    const char* const stepNames[] = {"Rename", "Link",   "Unlink",     "CreateCopy",  "Write",
                                     "Sync",   "Commit", "SyncFolder", "RemoveSource"};
    const auto killHere = [&](const char* name) {
        static int seen = 0;
        if (killStep == name && ++seen == killAt)
            ::raise(SIGKILL);
    };
    int started = 0;
    int writesOfFifth = 0;
    WatchedFileOps ops([&](FileStep step, const QString&) {
        killHere(stepNames[int(step)]);
        if (killStep.isEmpty()) {
            // The fifth file: a move holds at its rename, a copy once its
            // temporary file has taken its first chunk. The child says so
            // and waits there for the parent's kill, which therefore always
            // lands inside the run, with four files done and one under way.
            const FileStep perFile = copy || across ? FileStep::CreateCopy : FileStep::Rename;
            if (step == perFile)
                ++started;
            const bool hold = copy || across
                                  ? step == FileStep::Write && started == 5 && ++writesOfFifth == 2
                                  : step == perFile && started == 5;
            if (hold) {
                const char text[] = "running\n";
                [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text, sizeof text - 1);
                for (;;)
                    ::pause();
            }
        }
        if (step == FileStep::Rename && (across || link))
            return across ? EXDEV : ENOTSUP;
        return 0;
    });
    ops.onExists = [&] { killHere("Exists"); };

    if (how == "start") {
        // What a start does with the journals before the window shows.
        const RecoveryReport report = recoverInterruptedRun(paths, ops);
        const QByteArray said = report.errors.join(QLatin1Char('\n')).toUtf8() + "\nundo " +
                                (UndoRun::isAvailable(paths) ? "available" : "unavailable") + "\n";
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, said.constData(), said.size());
        return 0;
    }

    JobModel job;
    job.setDataFileName(dataFile);
    MemoryStatusSink status;
    const auto save = [&](const QString& path) {
        writeDataFile(job.entries(), job.currentIndex(), path);
    };
    if (how == "undo") {
        UndoRun undo(job, paths, status, ops, save);
        undo.run();
        return 0;
    }

    QFile list(QFile::decodeName(argv[3]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    // Each line: the file, its folder, and any companions.
    QList<JobEntry> entries;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2)
            continue;
        QStringList decoded;
        for (const QByteArray& field : fields)
            decoded << QString::fromUtf8(QByteArray::fromPercentEncoding(field));
        entries.append(JobEntry{decoded.at(0), decoded.at(1), decoded.mid(2)});
    }
    job.setEntries(entries, 0);
    MoveCopyRun run(job, paths, status, ops, save);
    int lastDone = 0;
    run.setProgressCallback([&](const RunProgress& progress) {
        if (progress.filesDone != lastDone) {
            lastDone = progress.filesDone;
            killHere("Done");
        }
    });
    run.prepare(copy ? TransferMode::Copy : TransferMode::Move);
    run.work();
    run.finish();
    return 0;
}

// Runs the child when asked to, the tests of Test otherwise.
template <class Test> int mainWithRunChild(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], ChildSwitch) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace velkar::test
