#include "sorting/MoveCopyRun.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include "sorting/RawPairing.h"
#include "util/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#ifdef Q_OS_WIN
#include <filesystem>
#else
#include <dirent.h>
#endif

namespace velkar {

bool isEntryFileOfRun(const QList<JournalEntry>& done, qsizetype n) {
    return n == 0 || done.at(n - 1).index != done.at(n).index;
}

QList<ReturnedEntry> entriesReturnedByUndo(const QList<JournalEntry>& steps) {
    QList<ReturnedEntry> entries;
    QStringList companions;
    for (qsizetype n = 0; n < steps.size(); ++n) {
        const JournalEntry& step = steps.at(n);
        const bool sidecar = isSidecarName(fileNamePart(step.target));
        const bool last = n + 1 == steps.size() || steps.at(n + 1).index != step.index;
        if (!last) {
            if (!sidecar)
                companions.prepend(step.target);
            continue;
        }
        if (!sidecar)
            entries.append({step.index, JobEntry{step.target, step.folder, companions}});
        companions.clear();
    }
    return entries;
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

void RunResult::raiseErrors() const {
    if (!errors.isEmpty())
        throw Error(errors.join(QLatin1Char('\n')));
}

MoveCopyRun::MoveCopyRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
                         SaveCallback saveDataFile, PositionCallback goToFile)
    : JournaledRun(job, paths, status, ops, std::move(saveDataFile), std::move(goToFile)),
      m_trash(ops, Trash::defaultHomeTrash()),
      m_trashBatch(m_trash,
                   [this](const QList<TrashEntry>& claims) { return noteClaims(claims); }) {}

bool MoveCopyRun::noteClaims(const QList<TrashEntry>& claims) {
    // The journal names each info file with its identity: recovery releases
    // the claims whose files never went, and only the info files made here.
    QList<std::pair<QString, FileIdentity>> infos;
    infos.reserve(claims.size());
    for (const TrashEntry& claim : claims) {
        if (claim.infoIdentity)
            infos.append({claim.info, *claim.infoIdentity});
    }
    return store([&] { m_journal->trashClaims(infos); });
}

MoveCopyRun::~MoveCopyRun() = default;

RunResult MoveCopyRun::run(TransferMode mode) {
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
        const JobEntry& entry = m_job.entry(i);
        m_items.append({i, entry.file, entry.assignment, entry.companions, {}, {}});
    }
    try {
        startJournal(m_paths.logFile(runJournalName()), m_move ? RunKind::Move : RunKind::Copy);
    } catch (...) {
        m_status.showMessage(QString());
        throw;
    }
}

void MoveCopyRun::fileThrough(bool counted) {
    // A sidecar's bytes are not in the total, which is known before the
    // sidecars are found: they are left out of the count as well.
    if (counted)
        m_bytesBefore += m_bytesOfFile;
    m_bytesOfFile = 0;
    m_progress.bytesDone = m_bytesBefore;
}

void MoveCopyRun::work() {
    FileOps& ops = m_ops;
    m_done.reserve(m_items.size());
    m_doneItems.reserve(m_items.size());
    m_progress = RunProgress();
    m_progress.filesTotal = int(m_items.size());
    if (!m_move) {
        for (const Item& item : std::as_const(m_items)) {
            m_progress.bytesTotal += QFileInfo(item.source).size();
            for (const QString& companion : item.companions)
                m_progress.bytesTotal += QFileInfo(companion).size();
        }
    }
    m_bytesBefore = 0;
    m_bytesOfFile = 0;
    ops.setCopyProgress([&](qint64 written) {
        m_bytesOfFile = written;
        m_progress.bytesDone = m_bytesBefore + written;
        reportProgress(m_progress);
    });
    const auto detach = qScopeGuard([&] { ops.setCopyProgress({}); });
    const MadeFilesRecorder recorder(*this);

    findFollowers();
    if (m_move) {
        QStringList trashed;
        for (const Item& item : std::as_const(m_items)) {
            if (isTrashAssignment(item.folder))
                trashed << item.source << item.followers;
        }
        m_trashBatch.setFiles(std::move(trashed));
    }
    for (Item& item : m_items) {
        if (m_stopped || stopRequested()) {
            m_stopped = true;
            break;
        }
        m_progress.currentFile = item.source;
        reportProgress(m_progress);
        if (!transferOne(item))
            break;
        ++m_progress.filesDone;
        fileThrough(true);
        reportProgress(m_progress);
    }
    m_trashBatch.setFiles({});
    if (!m_move)
        makeCopiesDurable();
    m_progress.currentFile.clear();
    reportProgress(m_progress);
}

void MoveCopyRun::makeCopiesDurable() {
    // Before the run ends its journal and the job forgets the files: after
    // a crash the data file must never miss a file whose copy is not on the
    // disk. All copies together, then the folders that hold them.
    QStringList copies;
    QStringList folders;
    QSet<QString> seen;
    copies.reserve(m_done.size());
    for (const JournalEntry& entry : std::as_const(m_done)) {
        copies.append(entry.target);
        const QString folder = directoryPart(entry.target);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders.append(folder);
        }
    }
    const FileOps::SyncFailures failed = m_ops.syncTogether(copies, folders);
    if (failed.isEmpty())
        return;
    // A file whose copy may not be on the disk stays in the job, to be
    // copied again.
    QSet<QString> notDurable;
    for (const auto& [path, error] : failed) {
        m_errors << IOError(path, error.message()).message();
        notDurable.insert(path);
    }
    m_doneItems.removeIf([&](qsizetype n) {
        const QString& target = m_done.at(n).target;
        const bool drop = notDurable.contains(target) || notDurable.contains(directoryPart(target));
        m_failed += drop;
        return drop;
    });
}

const MoveCopyRun::SidecarIndex& MoveCopyRun::sidecarsIn(const QString& folder) {
    const auto found = m_sidecars.constFind(folder);
    if (found != m_sidecars.constEnd())
        return *found;
    // One listing per folder for the whole run, not a look-up per
    // extension per file: a run of ten thousand files in one folder would
    // otherwise stat a hundred thousand names. Only names with a sidecar's
    // extension are decoded.
    SidecarIndex index;
    const auto take = [&index](const QString& name) {
        if (isSidecarName(name))
            index[sidecarKeyOf(name)].append(name);
    };
#ifdef Q_OS_WIN
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.toStdWString(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            take(QString::fromStdWString(it->path().filename().native()));
        error.clear();
    }
#else
    // readdir() itself: a folder of ten thousand pictures is read in a
    // fraction of what building a path object per name would cost.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return *m_sidecars.insert(folder, std::move(index));
    const auto close = qScopeGuard([dir] { ::closedir(dir); });
    while (const dirent* entry = ::readdir(dir)) {
        // Every sidecar extension has three letters: most names are passed
        // over without being decoded.
        const size_t length = std::strlen(entry->d_name);
        if (length < 5 || entry->d_name[length - 4] != '.')
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
            continue;
        // The extension is asked first, from the last bytes: a folder of
        // pictures then costs no decoding of any name.
        char16_t tail[5];
        for (size_t k = 0; k < 5; ++k)
            tail[k] = static_cast<unsigned char>(entry->d_name[length - 5 + k]);
        if (!isSidecarName(QStringView(tail, 5)))
            continue;
        take(QFile::decodeName(entry->d_name));
    }
#endif
    return *m_sidecars.insert(folder, std::move(index));
}

void MoveCopyRun::findFollowers() {
    // All before the first file goes, in one pass: each file then costs
    // little beside its journal line and its operation, whose system calls
    // are the most of a run's time, and the sidecars are those that lay
    // beside their pictures when the run began, never one that an earlier
    // file of the run brought into a folder.
    for (Item& item : m_items) {
        item.followers = followersOf(item);
        if (!item.followers.isEmpty() || isTrashAssignment(item.folder))
            continue;
        const QStringView name = QStringView(item.source).sliced(fileNameStart(item.source));
        item.target.reserve(item.folder.size() + name.size());
        item.target.append(item.folder).append(name);
    }
}

QStringList MoveCopyRun::followersOf(const Item& item) {
    QStringList followers = item.companions;
    // The files of a run mostly come from one folder after another: the
    // folder's sidecars are looked up again only when the folder changes,
    // and a file costs no more than this comparison where there are none.
    const QStringView folderOfItem = QStringView(item.source).first(fileNameStart(item.source));
    if (!m_lastSidecars || folderOfItem != m_lastFolder) {
        m_lastFolder = folderOfItem.toString();
        m_lastSidecars = &sidecarsIn(m_lastFolder);
    }
    const SidecarIndex& sidecars = *m_lastSidecars;
    if (sidecars.isEmpty())
        return followers;
    const QString folder = m_lastFolder;
    const auto addSidecarsOf = [&](const QString& path) {
        for (const QString& key : sidecarKeys(fileNamePart(path))) {
            const auto found = sidecars.constFind(key);
            if (found == sidecars.constEnd())
                continue;
            for (const QString& name : *found) {
                const QString sidecar = folder + name;
                if (!m_sidecarsTaken.contains(sidecar)) {
                    m_sidecarsTaken.insert(sidecar);
                    followers.append(sidecar);
                }
            }
        }
    };
    addSidecarsOf(item.source);
    for (const QString& companion : item.companions) {
        if (directoryPart(companion) == folder)
            addSidecarsOf(companion);
    }
    return followers;
}

void MoveCopyRun::followerLeft(const Item& item, const QString& follower) {
    ++m_failed;
    if (item.companions.contains(follower))
        m_companionsLeft.append({item.index, follower, QString(), item.folder});
}

MoveCopyRun::Step MoveCopyRun::trashFile(int index, const QString& source, const QString& folder) {
    // The trash's name is claimed (its info file made) before the journal
    // records the target, so that the journal names the place the file
    // goes to; a file no trash takes stays where it is, assigned.
    TrashEntry claimed;
    if (!m_trashBatch.take(source, &claimed).ok())
        return m_stopped ? Step::Stopped : Step::Failed;
    JournalEntry entry{index, source, claimed.file, folder};
    if (!store([&] { m_journal->begin(entry); })) {
        Trash::release(claimed);
        return Step::Stopped;
    }
    if (!m_ops.moveNoReplace(source, claimed.file).ok()) {
        Trash::release(claimed);
        return Step::Failed;
    }
    m_journal->done();
    m_done.append(std::move(entry));
    ++m_trashed;
    return Step::Done;
}

bool MoveCopyRun::trashOne(const Item& item, const QStringList& followers) {
    switch (trashFile(item.index, item.source, item.folder)) {
    case Step::Done:
        m_doneItems.append(m_done.size() - 1);
        break;
    case Step::Stopped:
        return false;
    default:
        ++m_trashLeft;
        return true;
    }
    for (const QString& follower : followers) {
        switch (trashFile(item.index, follower, item.folder)) {
        case Step::Done:
            break;
        case Step::Stopped:
            return false;
        default:
            followerLeft(item, follower);
            break;
        }
    }
    return true;
}

bool MoveCopyRun::transferOne(Item& item) {
    if (isTrashAssignment(item.folder))
        return trashOne(item, item.followers);
    if (!item.followers.isEmpty())
        return transferGroup(item, item.followers);
    // The item is not looked at again: its strings go over to the entry
    // rather than being shared with it, each file a few reference counts
    // less to keep in the run and to drop at its end.
    JournalEntry entry{item.index, std::move(item.source), std::move(item.target),
                       std::move(item.folder)};
    switch (transfer(m_move, entry, m_asRename)) {
    case Step::Done:
        m_done.append(std::move(entry));
        m_doneItems.append(m_done.size() - 1);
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

bool MoveCopyRun::transferGroup(const Item& item, const QStringList& followers) {
    // Whether any name of the group is taken is asked before anything moves:
    // a clash of the RAW alone must rename the JPEG too, or they would no
    // longer pair. A name taken between this look and the operation is
    // still never replaced; that file then gets a letter of its own.
    const QStringList members = QStringList{item.source} + followers;
    QStringList names;
    bool clash = false;
    for (const QString& member : members) {
        names.append(fileNamePart(member));
        clash = clash || m_ops.exists(item.folder + names.constLast());
    }
    std::optional<QChar> letter;
    if (clash && m_asRename) {
        for (const QChar c : clashLetters()) {
            const bool free = std::none_of(names.cbegin(), names.cend(), [&](const QString& name) {
                return m_ops.exists(item.folder + withClashLetter(name, c));
            });
            if (free) {
                letter = c;
                break;
            }
        }
    }
    if (clash && !letter) {
        // Left alone together, each file with its line in "EXISTS.TXT".
        for (const QString& member : members) {
            const JournalEntry entry{item.index, member, QString(), item.folder};
            m_clashes.append(entry);
            if (!store([&] { m_journal->clash(entry); }))
                return false;
        }
        return true;
    }
    const auto targetOf = [&](qsizetype k) {
        return item.folder + (letter ? withClashLetter(names.at(k), *letter) : names.at(k));
    };

    JournalEntry picture{item.index, item.source, targetOf(0), item.folder};
    switch (transfer(m_move, picture, m_asRename)) {
    case Step::Done:
        m_done.append(std::move(picture));
        m_doneItems.append(m_done.size() - 1);
        break;
    case Step::Failed:
        ++m_failed; // the whole group stays, assigned
        return true;
    case Step::Clash:
        m_clashes.append(picture);
        return store([&] { m_journal->clash(picture); });
    case Step::Stopped:
        return false;
    }
    fileThrough(true);
    for (qsizetype k = 1; k < members.size(); ++k) {
        const QString& follower = members.at(k);
        m_progress.currentFile = follower;
        reportProgress(m_progress);
        JournalEntry entry{item.index, follower, targetOf(k), item.folder};
        switch (transfer(m_move, entry, m_asRename)) {
        case Step::Done:
            m_done.append(std::move(entry));
            break;
        case Step::Failed:
        case Step::Clash:
            followerLeft(item, follower);
            break;
        case Step::Stopped:
            return false;
        }
        fileThrough(item.companions.contains(follower));
    }
    return true;
}

RunResult MoveCopyRun::updateJob() {
    RunResult result = resultSoFar();
    result.processed = int(m_done.size());
    result.clashes = int(m_clashes.size());
    result.trashLeft = m_trashLeft;
    result.trashed = m_trashed;

    // The job has not changed since prepare(): the window takes no command
    // while a run works. Done files leave it together, in one step per run
    // of neighbouring rows.
    QList<int> doneRows;
    doneRows.reserve(m_doneItems.size());
    for (const qsizetype n : std::as_const(m_doneItems)) {
        const JournalEntry& entry = m_done.at(n);
        int i = entry.index;
        if (i >= m_job.fileCount() || m_job.file(i) != entry.source)
            i = indexOfFile(m_job, entry.source);
        if (i >= 0)
            doneRows.append(i);
    }
    m_job.removeFiles(std::move(doneRows));
    // A companion that could not follow its picture takes the picture's
    // place, so that a later run still finds it.
    if (!m_companionsLeft.isEmpty()) {
        QList<JobEntry> entries = m_job.entries();
        const QString current = m_job.currentFile();
        QList<JournalEntry> left = m_companionsLeft;
        std::stable_sort(left.begin(), left.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
        for (qsizetype k = 0; k < left.size(); ++k) {
            const JournalEntry& companion = left.at(k);
            // Its picture's old place, less the done entries before it.
            const qsizetype removedBefore =
                std::count_if(m_doneItems.cbegin(), m_doneItems.cend(),
                              [&](qsizetype n) { return m_done.at(n).index < companion.index; });
            const qsizetype at = companion.index - removedBefore + k;
            entries.insert(qBound(qsizetype(0), at, entries.size()),
                           JobEntry{companion.source, companion.folder, {}});
        }
        int position = -1;
        for (qsizetype i = 0; i < entries.size() && !current.isEmpty(); ++i) {
            if (entries.at(i).file == current) {
                position = int(i);
                break;
            }
        }
        m_job.setEntries(std::move(entries), position);
    }

    result.kind = m_move ? RunKind::Move : RunKind::Copy;
    result.done = m_done;
    result.nextIndex = m_job.findNextUnassigned(0);
    return result;
}

void MoveCopyRun::writeRecords(RunResult& result) {
    // A log that cannot be written must not keep the job from being saved:
    // the files have moved, and a data file still listing them would send
    // the next run after files that are gone.
    writeRunLogs(m_paths, m_move, m_done, m_clashes, result.errors);

    saveJob(result.errors);
    // The journal is complete only now: a run killed before this point is
    // completed at the next start from the journal, logs and data file
    // included.
    endJournal(int(m_done.size()), result.errors);
    // A new run's journal replaced the last one: an undo takes back this
    // run's files, every one of them, where its journal holds them all.
    if (!m_journalFailed)
        result.undoable = int(m_done.size());
}

void MoveCopyRun::showOutcome(RunResult& result) {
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
    goToFile(result.nextIndex, result.errors);
}

} // namespace velkar
