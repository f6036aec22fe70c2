#include "sorting/RunRecovery.h"

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/StatusTexts.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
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

// Whether the operation that was under way when the run was cut short had
// happened. A source is removed, and a file at the target counted as the
// run's, only where the journal proves the target the run's own: a file
// that was there before (one with the same bytes too) is the user's.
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
        const std::optional<FileIdentity> target = fileIdentity(entry.target);
        const std::optional<FileIdentity> source = fileIdentity(entry.source);
        if (madeByRun(journal, target, source)) {
            if (source == target || sameContent(entry.source, entry.target))
                return ops.remove(entry.source).ok() ? Outcome::Done : Outcome::NotDone;
            ops.remove(entry.target); // our copy, cut short where it stood
            return Outcome::NotDone;
        }
        if (journal.recordsMadeFiles() || !sameContent(entry.source, entry.target))
            return Outcome::NotDone;
        return Outcome::KeptBoth;
    }
    case RunKind::Copy: {
        if (!ops.exists(entry.target))
            return Outcome::NotDone;
        if (madeByRun(journal, fileIdentity(entry.target), std::nullopt)) {
            if (sameContent(entry.source, entry.target))
                return Outcome::Done;
            ops.remove(entry.target);
            return Outcome::NotDone;
        }
        if (journal.recordsMadeFiles() || !sameContent(entry.source, entry.target))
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
void updateDataFile(const Journal& journal) {
    DataFileContent content = parseDataFile(readTextFile(journal.dataFile));
    const QString base = QFileInfo(journal.dataFile).absolutePath();
    QStringList resolved;
    for (const QString& file : std::as_const(content.files))
        resolved << resolveRelativePath(file, base);
    const QString current = content.position >= 0 ? resolved.at(content.position) : QString();

    if (journal.isUndo()) {
        QList<ReturnedEntry> returned = entriesReturnedByUndo(journal.done);
        std::stable_sort(returned.begin(), returned.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
        for (const ReturnedEntry& back : std::as_const(returned)) {
            // Already there when the undo had saved the job before it was
            // cut short.
            if (resolved.contains(back.entry.file))
                continue;
            const qsizetype at = qMin(qsizetype(back.index), content.files.size());
            content.files.insert(at, back.entry.file);
            content.assignments.insert(at, back.entry.assignment);
            content.companions.insert(at, back.entry.companions);
            resolved.insert(at, back.entry.file);
        }
        content.position = current.isEmpty() ? -1 : int(resolved.indexOf(current));
    } else {
        QSet<QString> doneSources;
        for (const JournalEntry& entry : journal.done)
            doneSources.insert(entry.source);
        for (qsizetype n = 0; n < journal.done.size(); ++n) {
            // The files that travelled with an entry are not entries.
            if (!isEntryFileOfRun(journal.done, n))
                continue;
            const JournalEntry& entry = journal.done.at(n);
            qsizetype at = entry.index;
            if (at >= resolved.size() || resolved.at(at) != entry.source)
                at = resolved.indexOf(entry.source);
            if (at < 0)
                continue;
            // A companion the run had not yet taken when it was cut short
            // stays in the job in its picture's place, for a later run.
            QStringList left = content.companions.value(at);
            left.removeIf([&](const QString& c) {
                return doneSources.contains(resolveRelativePath(c, base));
            });
            if (!left.isEmpty()) {
                content.files[at] = left.first();
                content.companions[at] = left.mid(1);
                resolved[at] = resolveRelativePath(left.first(), base);
                continue;
            }
            content.files.removeAt(at);
            content.assignments.removeAt(at);
            content.companions.removeAt(at);
            resolved.removeAt(at);
        }
        // As at the end of a run: the first unassigned file.
        content.position = int(content.assignments.indexOf(QString()));
    }
    writeFileAtomic(journal.dataFile, dataFileBytes(content));
}

// The numbers, in the run's list of done files, of the files an undo took
// back: an undo's step goes from where the run put a file, and each file
// the run made has a place of its own.
QList<int> returnedByUndo(const Journal& run, const Journal& undo) {
    QList<int> numbers;
    for (const JournalEntry& step : undo.done) {
        for (qsizetype n = 0; n < run.done.size(); ++n) {
            if (run.done.at(n).target == step.source && !run.returned.contains(int(n)) &&
                !numbers.contains(int(n))) {
                numbers.append(int(n));
                break;
            }
        }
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
            // The file was not yet in the trash: the info file claimed for
            // it would show the file manager a file that is not there.
            break;
        }
    }
    journal.unfinished.reset();
    if (journal.kind == RunKind::Move)
        releaseUnusedTrashClaims(journal);
    if (journal.kind == RunKind::UndoMove)
        releaseTrashInfosOfUndo(journal, paths);
    removeTemporaryCopies(journal.targetFolders, journal.token, ops);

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
        try {
            if (journalHasEnded(path))
                continue;
            std::optional<Journal> journal = readJournal(path);
            if (journal && !journal->ended)
                complete(*journal, path, paths, ops, report);
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    return report;
}

} // namespace velkar
