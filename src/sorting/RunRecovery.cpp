#include "sorting/RunRecovery.h"

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/StatusTexts.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/ReturnedEntries.h"
#include "sorting/Trash.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace velkar {

namespace {

enum class Outcome {
    Done,     // the operation had happened: the file counts as done
    NotDone,  // it had not; the file stays where it was, in the job
    KeptBoth, // the target holds the source's bytes, but nothing proves it ours
};

// Whether the file at target is the one the run's operation made: the file
// a move renames keeps its identity; the file a copy writes is recorded in
// the journal ("I") before it takes the target's name.
bool madeByRun(const Journal& journal, const std::optional<FileIdentity>& target,
               const std::optional<FileIdentity>& source) {
    if (!target)
        return false;
    return (source && *source == *target) || (journal.made && *journal.made == *target);
}

// Whether the entry at path is a regular file of its own: a symbolic link
// (to the other name, say) is never taken for a file nor followed.
bool isPlainFile(const QString& path) {
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

// Whether the two regular files hold the same bytes, each read without
// following a link: a journal proves at most that a file is the run's, the
// bytes prove that a source can go. Read on the thread recovery runs on, a
// worker.
bool identicalFiles(const QString& a, const QString& b) {
    if (!isPlainFile(a) || !isPlainFile(b))
        return false;
    if (fileIdentity(a) == fileIdentity(b) && fileIdentity(a))
        return true; // one file under two names
    return sameContent(a, b) && isPlainFile(a) && isPlainFile(b);
}

// Whether the operation that was under way when the run was cut short had
// happened. A source is removed only where the journal proves the target
// the run's own and the target holds exactly the source's bytes: a file
// that was there before (one with the same bytes too) is the user's. A
// target is never removed, whatever the journal says of it: the journal may
// not be ours, and a copy of ours is complete before it takes the target's
// name.
Outcome settleUnfinished(const Journal& journal, const JournalEntry& entry, FileOps& ops) {
    switch (journal.kind) {
    case RunKind::Move:
    case RunKind::UndoMove: {
        if (!ops.exists(entry.target))
            return Outcome::NotDone;
        if (!ops.exists(entry.source))
            return Outcome::Done; // a rename is all or nothing
        // Both names: a move by hard link between its two steps, or a move
        // to another file system between its finished copy and the removal
        // of its source; or a file that was at the target before.
        const bool identical = identicalFiles(entry.source, entry.target);
        if (madeByRun(journal, fileIdentity(entry.target), fileIdentity(entry.source))) {
            if (identical)
                return ops.remove(entry.source).ok() ? Outcome::Done : Outcome::NotDone;
            return Outcome::NotDone;
        }
        if (journal.recordsMadeFiles() || !identical)
            return Outcome::NotDone;
        return Outcome::KeptBoth;
    }
    case RunKind::Copy: {
        if (!ops.exists(entry.target))
            return Outcome::NotDone;
        const bool identical = identicalFiles(entry.source, entry.target);
        if (madeByRun(journal, fileIdentity(entry.target), std::nullopt))
            return identical ? Outcome::Done : Outcome::NotDone;
        if (journal.recordsMadeFiles() || !identical)
            return Outcome::NotDone;
        return Outcome::KeptBoth;
    }
    case RunKind::UndoCopy:
        return ops.exists(entry.source) ? Outcome::NotDone : Outcome::Done;
    }
    return Outcome::NotDone;
}

// Whether path holds a data file as the program writes it: a regular file,
// empty (an empty job) or beginning with the position line. Recovery
// rewrites the file its journal names, and a journal found at start may
// have been changed by anyone: it must not turn some other file into a
// data file.
bool readsAsDataFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > (qint64(64) << 20))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return true;
    if (bytes.contains('\0'))
        return false;
    QString text = decodeText(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.startsWith(QLatin1String("CurrentPosition="));
}

// Only the run's own: a temporary's name carries the token of the run that
// made it, and a journal without a token (an older program's, or one
// written by hand) proves no file its own.
void removeTemporaryCopies(const QStringList& folders, const QString& token, FileOps& ops) {
    if (token.isEmpty())
        return;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({temporaryCopyPrefix(token) + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (isTemporaryCopyName(name, token))
                ops.remove(dir.filePath(name));
        }
    }
}

// The run claims the trash's names ahead of its files: the info files of
// files that never reached the trash would show the file manager files that
// are not there. Only those the journal names with their identity go.
void releaseUnusedTrashClaims(const Journal& journal) {
    if (journal.trashInfos.isEmpty())
        return;
    QSet<QString> used;
    for (const JournalEntry& entry : journal.done) {
        if (isTrashAssignment(entry.folder))
            used.insert(Trash::entryOfFile(entry.target).info);
    }
    for (auto it = journal.trashInfos.cbegin(); it != journal.trashInfos.cend(); ++it) {
        if (!used.contains(it.key()))
            Trash::releaseIfSame(TrashEntry{QString(), it.key(), std::nullopt}, it.value());
    }
}

// An undo puts a file back from the trash and then removes its info file:
// one cut short in between leaves an info file without its file. Only an
// info file the run made is removed: the one whose identity the run's
// journal recorded when it claimed the trash's name for the file.
void releaseTrashInfosOfUndo(const Journal& undo, const ProgramPaths& paths) {
    std::optional<Journal> run;
    try {
        run = readJournal(paths.logFile(runJournalName()));
    } catch (const Error&) {
        return; // nothing proves any info file the run's
    }
    if (!run || run->isUndo() || run->trashInfos.isEmpty())
        return;
    for (const JournalEntry& entry : undo.done) {
        if (!isTrashAssignment(entry.folder))
            continue;
        const TrashEntry trashed = Trash::entryOfFile(entry.source);
        const auto made = run->trashInfos.constFind(trashed.info);
        if (made != run->trashInfos.cend())
            Trash::releaseIfSame(trashed, *made);
    }
}

// A run's done files leave the data file; an undo's return to it, each at
// its old place. The entry shown before stays shown where it still is.
// Linear in the files of the data file and of the journal.
void updateDataFile(const Journal& journal) {
    DataFileContent content = parseDataFile(readTextFile(journal.dataFile));
    const QString base = QFileInfo(journal.dataFile).absolutePath();
    QList<JobEntry> staying;
    staying.reserve(content.files.size());
    for (qsizetype i = 0; i < content.files.size(); ++i)
        staying.append({resolveRelativePath(content.files.at(i), base),
                        content.assignments.value(i), content.companions.value(i)});
    const QString current = content.position >= 0 && content.position < staying.size()
                                ? staying.at(content.position).file
                                : QString();
    const auto write = [&](const QList<JobEntry>& entries, const QList<QString>& written) {
        content.files = written;
        content.assignments.clear();
        content.companions.clear();
        for (const JobEntry& e : entries) {
            content.assignments.append(e.assignment);
            content.companions.append(e.companions);
        }
    };

    if (journal.isUndo()) {
        QSet<QString> there;
        for (const JobEntry& e : std::as_const(staying))
            there.insert(e.file);
        QList<ReturnedEntry> returned;
        // Already there when the undo had saved the job before it was cut
        // short.
        for (const ReturnedEntry& back : sortedByIndex(entriesReturnedByUndo(journal.done))) {
            if (!there.contains(back.entry.file))
                returned.append(back);
        }
        QList<JobEntry> entries;
        QList<QString> files;
        content.position = -1;
        for (const Placement& placement : placeReturnedEntries(staying, returned)) {
            entries.append(placedEntry(placement, staying, returned));
            // A file that stayed keeps the form the data file gave it.
            files.append(placement.returned < 0 ? content.files.at(placement.staying)
                                                : entries.last().file);
            if (!current.isEmpty() && content.position < 0 && entries.last().file == current)
                content.position = int(entries.size() - 1);
        }
        write(entries, files);
    } else {
        QSet<QString> doneSources;
        for (const JournalEntry& entry : journal.done)
            doneSources.insert(entry.source);
        QHash<QString, qsizetype> at; // the first entry of each file
        for (qsizetype i = staying.size() - 1; i >= 0; --i)
            at.insert(staying.at(i).file, i);
        std::vector<bool> gone(size_t(staying.size()), false);
        QList<QString> files = content.files;
        for (qsizetype n = 0; n < journal.done.size(); ++n) {
            // The files that travelled with an entry are not entries.
            if (!isEntryFileOfRun(journal.done, n))
                continue;
            const qsizetype i = at.value(journal.done.at(n).source, -1);
            if (i < 0 || gone[size_t(i)])
                continue;
            // A companion the run had not yet taken when it was cut short
            // stays in the job in its picture's place, for a later run.
            QStringList left = staying.at(i).companions;
            left.removeIf([&](const QString& c) {
                return doneSources.contains(resolveRelativePath(c, base));
            });
            if (!left.isEmpty()) {
                files[i] = left.first();
                staying[i].file = resolveRelativePath(left.first(), base);
                staying[i].companions = left.mid(1);
                continue;
            }
            gone[size_t(i)] = true;
        }
        QList<JobEntry> entries;
        QList<QString> kept;
        for (qsizetype i = 0; i < staying.size(); ++i) {
            if (!gone[size_t(i)]) {
                entries.append(staying.at(i));
                kept.append(files.at(i));
            }
        }
        write(entries, kept);
        // As at the end of a run: the first unassigned file.
        content.position = int(content.assignments.indexOf(QString()));
    }
    writeFileAtomic(journal.dataFile, dataFileBytes(content));
}

// The numbers, in the run's list of done files, of the files an undo took
// back: an undo's step goes from where the run put a file, and each file
// the run made has a place of its own.
QList<int> returnedByUndo(const Journal& run, const Journal& undo) {
    QHash<QString, QList<int>> byTarget; // the run's files not yet taken back, by target
    std::vector<bool> returned(size_t(run.done.size()), false);
    for (const int n : run.returned)
        returned[size_t(n)] = true;
    for (qsizetype n = run.done.size() - 1; n >= 0; --n) {
        if (!returned[size_t(n)])
            byTarget[run.done.at(n).target].append(int(n));
    }
    QList<int> numbers;
    for (const JournalEntry& step : undo.done) {
        const auto found = byTarget.find(step.source);
        if (found == byTarget.end() || found->isEmpty())
            continue;
        numbers.append(found->takeLast()); // the first of them in the run
    }
    return numbers;
}

void complete(Journal& journal, const QString& path, const ProgramPaths& paths, FileOps& ops,
              RecoveryReport& report) {
    JournalWriter writer(path, journal);
    if (journal.unfinished) {
        switch (settleUnfinished(journal, *journal.unfinished, ops)) {
        case Outcome::Done:
            writer.done();
            journal.done.append(*journal.unfinished);
            break;
        case Outcome::KeptBoth:
            // Reported like a clash: the file stays in the job, and the file
            // at its target is left to the user.
            report.keptBoth.append({journal.unfinished->source, journal.unfinished->target});
            if (!journal.isUndo())
                journal.clashes.append(*journal.unfinished);
            break;
        case Outcome::NotDone:
            // A file not yet in the trash: the info file claimed for it goes
            // with the run's other unused claims, below.
            break;
        }
    }
    // Only the file under way can have left a temporary copy: every copy
    // before it either took its name or failed, and a failed copy leaves
    // nothing. Its folder is the one to look in, however many the run filled.
    const QStringList underWay =
        journal.unfinished ? QStringList{directoryPart(journal.unfinished->target)} : QStringList();
    journal.unfinished.reset();
    if (journal.kind == RunKind::Move)
        releaseUnusedTrashClaims(journal);
    if (journal.kind == RunKind::UndoMove)
        releaseTrashInfosOfUndo(journal, paths);
    removeTemporaryCopies(underWay, journal.token, ops);

    if (journal.isUndo())
        writeLog(paths.logFile(undoLogName()), doneLogLines(journal.done), report.errors);
    else
        writeRunLogs(paths, journal.moves(), journal.done, journal.clashes, report.errors);
    if (!journal.dataFile.isEmpty()) {
        try {
            if (!readsAsDataFile(journal.dataFile))
                throw IOError(
                    journal.dataFile,
                    QCoreApplication::translate("velkar::RunRecovery",
                                                "データファイルではないため更新しませんでした"));
            updateDataFile(journal);
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    if (journal.isUndo() && !journal.done.isEmpty()) {
        // The run's files this undo took back are marked; the rest can
        // still be undone.
        try {
            const QString runPath = paths.logFile(runJournalName());
            const std::optional<Journal> run = readJournal(runPath);
            if (run && run->ended && !run->isUndo()) {
                const QList<int> returned = returnedByUndo(*run, journal);
                if (!returned.isEmpty())
                    markJournalUndone(
                        runPath, returned,
                        int(run->done.size() - run->returned.size() - returned.size()));
            }
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    writer.end(int(journal.done.size()));
    report.recovered = true;
    report.kind = journal.kind;
    report.files = int(journal.done.size());
}

} // namespace

QString RecoveryReport::withKeptBoth(const QString& text) const {
    if (keptBoth.isEmpty())
        return text;
    return text + QStringLiteral("  ") + statusText::unconfirmedFilesKept(int(keptBoth.size()));
}

QString RecoveryReport::message() const {
    if (!recovered)
        return QString();
    switch (kind) {
    case RunKind::Move:
        return withKeptBoth(statusText::interruptedMoveCompleted(files));
    case RunKind::Copy:
        return withKeptBoth(statusText::interruptedCopyCompleted(files));
    case RunKind::UndoMove:
    case RunKind::UndoCopy:
        return withKeptBoth(statusText::interruptedUndoCompleted(files));
    }
    return QString();
}

RecoveryReport recoverInterruptedRun(const ProgramPaths& paths, FileOps& ops) {
    RecoveryReport report;
    // At most one of them can be open: an undo starts after its run ended,
    // and a run after the undo before it ended or was completed here.
    for (const QString& name : {undoJournalName(), runJournalName()}) {
        const QString path = paths.logFile(name);
        std::optional<Journal> journal;
        try {
            if (journalHasEnded(path))
                continue;
            journal = readJournal(path);
        } catch (const IOError& e) {
            // A journal that cannot be read would stop every start: it goes
            // out of the way, kept for whoever wants to look at it.
            report.errors << e.message();
            try {
                report.errors << QCoreApplication::translate("velkar::RunRecovery",
                                                             "読めないｼﾞｬｰﾅﾙを %1 に移しました")
                                     .arg(setJournalAside(path));
            } catch (const Error& aside) {
                report.errors << aside.message();
            }
            continue;
        }
        try {
            if (journal && !journal->ended)
                complete(*journal, path, paths, ops, report);
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    return report;
}

} // namespace velkar
