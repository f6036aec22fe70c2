#include "sorting/MoveCopyRun.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <exception>

namespace velkar {

namespace {

// The last component of a path.
QString fileNameOf(const QString& path) {
    const qsizetype slash =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
    return path.mid(slash + 1);
}

FileResult transfer(FileOps& ops, bool move, const QString& from, const QString& to) {
    return move ? ops.moveNoReplace(from, to) : ops.copyNoReplace(from, to);
}

} // namespace

QString existsLogName() {
    return QStringLiteral("EXISTS.TXT");
}
QString movedLogName() {
    return QStringLiteral("MOVED.TXT");
}
QString copiedLogName() {
    return QStringLiteral("COPIED.TXT");
}

void deleteLogs(const ProgramPaths& paths) {
    for (const QString& name : {existsLogName(), movedLogName(), copiedLogName()})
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

QByteArray logLine(const QString& first, const QString& second) {
    return (quotedField(first) + QLatin1Char(',') + quotedField(second) + QStringLiteral("\r\n"))
        .toUtf8();
}

void MoveCopyResult::raiseErrors() const {
    if (!errors.isEmpty())
        throw Error(errors.join(QLatin1Char('\n')));
}

MoveCopyRun::MoveCopyRun(JobModel& job, const ProgramPaths& paths, StatusSink& status,
                         SaveCallback saveDataFile, PositionCallback goToFile)
    : m_job(job), m_paths(paths), m_status(status), m_saveDataFile(std::move(saveDataFile)),
      m_goToFile(std::move(goToFile)) {}

MoveCopyResult MoveCopyRun::run(TransferMode mode) {
    const bool move = mode == TransferMode::Move;
    m_status.showMessage(move ? statusText::moving() : statusText::copying());
    // The panel is cleared at the very end, whatever happens on the way.
    const auto clearPanel = qScopeGuard([this] { m_status.showMessage(QString()); });

    deleteLogs(m_paths);

    MoveCopyResult result;
    QByteArray clashLines;
    QByteArray doneLines;
    FileOps& ops = *m_ops;
    for (int i = m_job.fileCount() - 1; i >= 0; --i) {
        const QString folder = m_job.assignment(i);
        if (folder.isEmpty())
            continue;
        const QString source = m_job.file(i);
        const QString name = fileNameOf(source);
        QString target = folder + name;
        // The operation itself is the check whether the name is free: it
        // refuses to replace anything, atomically, so there is no moment
        // between a check and the operation in which another file could
        // slip in. It also saves a look-up per file. When the operation
        // fails for another reason, a file at the target still counts as a
        // clash, as it would have before the operation.
        FileResult done = transfer(ops, move, source, target);
        if (!done.ok() && (done.error() == EEXIST || ops.exists(target))) {
            target = m_job.settings.asRename ? makeUniqueName(name, folder, ops) : QString();
            if (target.isEmpty()) {
                clashLines += logLine(source, folder);
                ++result.clashes;
                continue;
            }
            done = transfer(ops, move, source, target);
        }
        if (!done.ok()) {
            ++result.failed; // silent: the file stays in the job, assigned
            continue;
        }
        doneLines += logLine(source, target);
        m_job.removeFile(i);
        ++result.processed;
    }

    // A log that cannot be written must not keep the job from being saved:
    // the files have moved, and a data file still listing them would send
    // the next run after files that are gone.
    writeLog(existsLogName(), clashLines, result.errors);
    writeLog(move ? movedLogName() : copiedLogName(), doneLines, result.errors);

    const QString dataFile = m_job.dataFileName();
    if (!dataFile.isEmpty()) {
        try {
            if (!m_saveDataFile)
                throw Error(QStringLiteral("No data file writer given for %1").arg(dataFile));
            m_saveDataFile(dataFile);
        } catch (const std::exception&) {
            result.errors << errorText(std::current_exception());
        }
    }

    result.nextIndex = m_job.findNextUnassigned(0);
    try {
        if (m_goToFile)
            m_goToFile(result.nextIndex);
        else if (result.nextIndex >= 0)
            m_job.setCurrentIndex(result.nextIndex);
    } catch (const std::exception&) {
        result.errors << errorText(std::current_exception());
    }
    return result;
}

void MoveCopyRun::writeLog(const QString& name, const QByteArray& lines,
                           QStringList& errors) const {
    if (lines.isEmpty())
        return;
    try {
        writeFileAtomic(m_paths.logFile(name), lines);
    } catch (const IOError& e) {
        errors << e.message();
    }
}

} // namespace velkar
