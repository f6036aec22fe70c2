/*
 * Builds the text logs a run leaves in the program folder and names them and the journals. Each
 * log line holds two quoted UTF-8 fields; writeRunLogs splits a run's done entries between the
 * done log of its kind and TRASHED.TXT by their folder, puts clashes in EXISTS.TXT, and hands each
 * log to writeLog. writeLog replaces a log whole or deletes it when it has no lines, and collects
 * failures in errors rather than throwing.
 */
#include "sorting/RunLogs.h"

#include "core/JobModel.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QFile>

namespace velkar {

QString existsLogName() {
    return QStringLiteral("EXISTS.TXT");
}
QString movedLogName() {
    return QStringLiteral("MOVED.TXT");
}
QString copiedLogName() {
    return QStringLiteral("COPIED.TXT");
}
QString trashedLogName() {
    return QStringLiteral("TRASHED.TXT");
}
QString undoLogName() {
    return QStringLiteral("UNDO.TXT");
}
QString runJournalName() {
    return QStringLiteral("RUN.JOURNAL");
}
QString undoJournalName() {
    return QStringLiteral("UNDO.JOURNAL");
}

void deleteLogs(const ProgramPaths& paths) {
    // The result of remove is ignored, so a log that is missing or cannot be removed is passed
    // over.
    for (const QString& name : {existsLogName(), movedLogName(), copiedLogName(), trashedLogName()})
        QFile::remove(paths.logFile(name));
}

void appendLogLine(QByteArray& out, const QString& first, const QString& second) {
    appendQuotedUtf8(out, first);
    out += ',';
    appendQuotedUtf8(out, second);
    // Log lines end with CR LF, unlike the journal's LF.
    out += "\r\n";
}

QByteArray doneLogLines(const QList<JournalEntry>& done) {
    QByteArray lines;
    for (const JournalEntry& entry : done)
        appendLogLine(lines, entry.source, entry.target);
    return lines;
}

QByteArray clashLogLines(const QList<JournalEntry>& clashes) {
    QByteArray lines;
    // A clash's target is empty in the journal, so its second field is the assigned folder.
    for (const JournalEntry& entry : clashes)
        appendLogLine(lines, entry.source, entry.folder);
    return lines;
}

void writeLog(const QString& path, const QByteArray& lines, QStringList& errors) {
    // An empty log is deleted, so a log left by an earlier run does not stay behind.
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    try {
        writeFileAtomic(path, lines);
    } catch (const IOError& e) {
        // The failure is recorded and the remaining logs are still written.
        errors << e.message();
    }
}

void writeRunLogs(const ProgramPaths& paths, bool move, const QList<JournalEntry>& done,
                  const QList<JournalEntry>& clashes, QStringList& errors) {
    // One pass, each line straight into its log.
    QByteArray doneLines;
    QByteArray trashedLines;
    for (const JournalEntry& entry : done) {
        // An entry whose folder is the trash assignment goes to TRASHED.TXT only, never to the
        // done log too.
        appendLogLine(isTrashAssignment(entry.folder) ? trashedLines : doneLines, entry.source,
                      entry.target);
    }
    const QByteArray clashLines = clashLogLines(clashes);
    const std::pair<QString, const QByteArray*> logs[] = {
        {existsLogName(), &clashLines},
        {move ? movedLogName() : copiedLogName(), &doneLines},
        {move ? copiedLogName() : movedLogName(), nullptr},
        {trashedLogName(), &trashedLines}};
    for (const auto& [name, lines] : logs)
        writeLog(paths.logFile(name), lines ? *lines : QByteArray(), errors);
}

} // namespace velkar
