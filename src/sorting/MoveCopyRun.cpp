#include "sorting/MoveCopyRun.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include "util/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <exception>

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
    for (const QString& name : {existsLogName(), movedLogName(), copiedLogName(), trashedLogName()})
        QFile::remove(paths.logFile(name));
}

QString makeUniqueName(const QString& fileName, const QString& folder) {
    return makeUniqueName(fileName, folder, SystemFileOps());
}

QString makeUniqueName(const QString& fileName, const QString& folder, const FileOps& ops) {
    static const QLatin1String suffixes("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString tail = dot < 0 ? QString() : fileName.mid(dot);
    for (const QChar c : suffixes) {
        const QString candidate = folder + stem + c + tail;
        if (!ops.exists(candidate))
            return candidate;
    }
    return QString();
}

void appendLogLine(QByteArray& out, const QString& first, const QString& second) {
    appendQuotedUtf8(out, first);
    out += ',';
    appendQuotedUtf8(out, second);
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
    for (const JournalEntry& entry : clashes)
        appendLogLine(lines, entry.source, entry.folder);
    return lines;
}

void writeLog(const QString& path, const QByteArray& lines, QStringList& errors) {
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    try {
        writeFileAtomic(path, lines);
    } catch (const IOError& e) {
        errors << e.message();
    }
}

void writeRunLogs(const ProgramPaths& paths, bool move, const QList<JournalEntry>& done,
                  const QList<JournalEntry>& clashes, QStringList& errors) {
    // One pass, each line straight into its log.
    QByteArray doneLines;
    QByteArray trashedLines;
    for (const JournalEntry& entry : done) {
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

bool sameContent(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    constexpr qint64 Chunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray x = first.read(Chunk);
        if (x.isEmpty() || x != second.read(Chunk))
            return false;
    }
    return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
}

namespace {

// The place of path in the job's file list, -1 when it is not there; one
// file at a time, as the job hands them out.
int indexOfFile(const JobModel& job, const QString& path) {
    for (int i = 0; i < job.fileCount(); ++i) {
        if (job.file(i) == path)
            return i;
    }
    return -1;
}

} // namespace

void MoveCopyResult::raiseErrors() const {
    if (!errors.isEmpty())
        throw Error(errors.join(QLatin1Char('\n')));
}

MoveCopyRun::MoveCopyRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
                         SaveCallback saveDataFile, PositionCallback goToFile)
    : JournaledRun(job, paths, status, ops, std::move(saveDataFile), std::move(goToFile)),
      m_trash(ops, Trash::defaultHomeTrash()) {}

MoveCopyRun::~MoveCopyRun() = default;

MoveCopyResult MoveCopyRun::run(TransferMode mode) {
    prepare(mode);
    work();
    return finish();
}

void MoveCopyRun::prepare(TransferMode mode) {
    m_move = mode == TransferMode::Move;
    m_asRename = m_job.settings.asRename;
    m_status.showMessage(m_move ? statusText::moving() : statusText::copying());
    m_items.clear();
    m_trashLeft = 0;
    m_trashed = 0;
    m_items.reserve(m_job.fileCount());
    for (int i = m_job.fileCount() - 1; i >= 0; --i) {
        if (!m_job.isAssigned(i))
            continue;
        // A copy has nothing to do with the files thrown away: the user
        // keeps the copies, and the trash is no folder to copy into.
        if (!m_move && isTrashAssignment(m_job.assignment(i))) {
            ++m_trashLeft;
            continue;
        }
        m_items.append({i, m_job.file(i), m_job.assignment(i)});
    }
    try {
        m_journal = std::make_unique<JournalWriter>(m_paths.logFile(runJournalName()),
                                                    m_move ? RunKind::Move : RunKind::Copy,
                                                    m_job.dataFileName());
    } catch (...) {
        m_status.showMessage(QString());
        throw;
    }
}

void MoveCopyRun::work() {
    FileOps& ops = m_ops;
    m_done.reserve(m_items.size());
    RunProgress progress;
    progress.filesTotal = int(m_items.size());
    if (!m_move) {
        for (const Item& item : std::as_const(m_items))
            progress.bytesTotal += QFileInfo(item.source).size();
    }
    qint64 bytesBefore = 0; // of the files before the current one
    qint64 bytesOfFile = 0; // written of the current one
    ops.setCopyProgress([&](qint64 written) {
        bytesOfFile = written;
        progress.bytesDone = bytesBefore + written;
        reportProgress(progress);
    });
    const auto detach = qScopeGuard([&] { ops.setCopyProgress({}); });
    const MadeFilesRecorder recorder(*this);

    for (const Item& item : std::as_const(m_items)) {
        if (m_stopped || stopRequested()) {
            m_stopped = true;
            break;
        }
        progress.currentFile = item.source;
        reportProgress(progress);
        if (!transferOne(item))
            break;
        ++progress.filesDone;
        bytesBefore += std::exchange(bytesOfFile, 0);
        progress.bytesDone = bytesBefore;
        reportProgress(progress);
    }
    progress.currentFile.clear();
    reportProgress(progress);
}

bool MoveCopyRun::trashOne(const Item& item) {
    // The trash's name is claimed (its info file made) before the journal
    // records the target, so that the journal names the place the file
    // goes to; a file no trash takes stays where it is, assigned.
    TrashEntry claimed;
    if (!m_trash.claim(item.source, &claimed).ok()) {
        ++m_trashLeft;
        return true;
    }
    JournalEntry entry{item.index, item.source, claimed.file, item.folder};
    if (!store([&] { m_journal->begin(entry); })) {
        Trash::release(claimed);
        return false;
    }
    if (!m_ops.moveNoReplace(item.source, claimed.file).ok()) {
        Trash::release(claimed);
        ++m_trashLeft;
        return true;
    }
    m_journal->done();
    m_done.append(std::move(entry));
    ++m_trashed;
    return true;
}

bool MoveCopyRun::transferOne(const Item& item) {
    if (isTrashAssignment(item.folder))
        return trashOne(item);
    JournalEntry entry{item.index, item.source, item.folder + fileNamePart(item.source),
                       item.folder};
    switch (transfer(m_move, entry, m_asRename)) {
    case Step::Done:
        m_done.append(std::move(entry));
        return true;
    case Step::Failed:
        ++m_failed; // the file stays in the job, assigned
        return true;
    case Step::Clash:
        m_clashes.append(entry);
        return store([&] { m_journal->clash(entry); });
    case Step::Stopped:
        return false;
    }
    return false;
}

MoveCopyResult MoveCopyRun::finish() {
    // The panel is cleared at the very end, whatever happens on the way,
    // unless files could not be processed: that stays to be read.
    const auto clearPanel = qScopeGuard([this] {
        QStringList said;
        if (m_failed > 0)
            said.append(statusText::filesNotProcessed(m_failed));
        if (m_trashLeft > 0)
            said.append(statusText::trashFilesLeft(m_trashLeft));
        m_status.showMessage(said.join(QStringLiteral("  ")));
    });

    MoveCopyResult result;
    result.processed = int(m_done.size());
    result.clashes = int(m_clashes.size());
    result.failed = m_failed;
    result.trashLeft = m_trashLeft;
    result.trashed = m_trashed;
    result.stopped = m_stopped || stopRequested();
    result.errors = m_errors;

    // The job has not changed since prepare(): the window takes no command
    // while a run works. Done files leave it from the last to the first.
    for (const JournalEntry& entry : std::as_const(m_done)) {
        int i = entry.index;
        if (i >= m_job.fileCount() || m_job.file(i) != entry.source)
            i = indexOfFile(m_job, entry.source);
        if (i >= 0)
            m_job.removeFile(i);
    }

    // A log that cannot be written must not keep the job from being saved:
    // the files have moved, and a data file still listing them would send
    // the next run after files that are gone.
    writeRunLogs(m_paths, m_move, m_done, m_clashes, result.errors);

    saveJob(result.errors);
    // The journal is complete only now: a run killed before this point is
    // completed at the next start from the journal, logs and data file
    // included.
    endJournal(int(m_done.size()), result.errors);

    result.nextIndex = m_job.findNextUnassigned(0);
    goToFile(result.nextIndex, result.errors);
    return result;
}

} // namespace velkar
