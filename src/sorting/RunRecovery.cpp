#include "sorting/RunRecovery.h"

#include "core/DataFile.h"
#include "core/StatusTexts.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velkar {

namespace {

// Whether the operation that was under way when the run was cut short had
// happened.
bool settleUnfinished(const Journal& journal, const JournalEntry& entry, FileOps& ops) {
    switch (journal.kind) {
    case RunKind::Move:
    case RunKind::UndoMove:
        if (!ops.exists(entry.target))
            return false;
        if (!ops.exists(entry.source))
            return true;
        // Both names exist: the copy of a move across file systems (or the
        // hard link of the portable move) is complete, the source not yet
        // removed. Anything else at the target is someone else's file.
        return sameContent(entry.source, entry.target) && ops.remove(entry.source).ok();
    case RunKind::Copy:
        return ops.exists(entry.target) && sameContent(entry.source, entry.target);
    case RunKind::UndoCopy:
        return !ops.exists(entry.source);
    }
    return false;
}

void removeTemporaryCopies(const QStringList& folders, FileOps& ops) {
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList names =
            dir.entryList({temporaryCopyPattern().chopped(6) + QLatin1Char('*')},
                          QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (isTemporaryCopyName(name))
                ops.remove(dir.filePath(name));
        }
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
        QList<JournalEntry> returned = journal.done;
        std::stable_sort(returned.begin(), returned.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
        for (const JournalEntry& entry : std::as_const(returned)) {
            // Already there when the undo had saved the job before it was
            // cut short.
            if (resolved.contains(entry.target))
                continue;
            const qsizetype at = qMin(qsizetype(entry.index), content.files.size());
            content.files.insert(at, entry.target);
            content.assignments.insert(at, entry.folder);
            resolved.insert(at, entry.target);
        }
        content.position = current.isEmpty() ? -1 : int(resolved.indexOf(current));
    } else {
        for (const JournalEntry& entry : journal.done) {
            qsizetype at = entry.index;
            if (at >= resolved.size() || resolved.at(at) != entry.source)
                at = resolved.indexOf(entry.source);
            if (at < 0)
                continue;
            content.files.removeAt(at);
            content.assignments.removeAt(at);
            resolved.removeAt(at);
        }
        // As at the end of a run: the first unassigned file.
        content.position = int(content.assignments.indexOf(QString()));
    }
    writeFileAtomic(journal.dataFile,
                    dataFileBytes(content.files, content.assignments, content.position));
}

void complete(Journal& journal, const QString& path, const ProgramPaths& paths, FileOps& ops,
              RecoveryReport& report) {
    JournalWriter writer(path);
    if (journal.unfinished && settleUnfinished(journal, *journal.unfinished, ops)) {
        writer.done();
        journal.done.append(*journal.unfinished);
    }
    journal.unfinished.reset();
    removeTemporaryCopies(journal.targetFolders, ops);

    if (journal.isUndo())
        writeLog(paths.logFile(undoLogName()), doneLogLines(journal.done), report.errors);
    else
        writeRunLogs(paths, journal.moves(), doneLogLines(journal.done),
                     clashLogLines(journal.clashes), report.errors);
    if (!journal.dataFile.isEmpty()) {
        try {
            updateDataFile(journal);
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    if (journal.isUndo()) {
        try {
            markJournalUndone(paths.logFile(runJournalName()));
        } catch (const Error& e) {
            report.errors << e.message();
        }
    }
    writer.end();
    report.recovered = true;
    report.kind = journal.kind;
    report.files = int(journal.done.size());
}

} // namespace

QString RecoveryReport::message() const {
    if (!recovered)
        return QString();
    switch (kind) {
    case RunKind::Move:
        return statusText::interruptedMoveCompleted(files);
    case RunKind::Copy:
        return statusText::interruptedCopyCompleted(files);
    case RunKind::UndoMove:
    case RunKind::UndoCopy:
        return statusText::interruptedUndoCompleted(files);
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
