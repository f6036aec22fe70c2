/*
 * Keeps one sorting job as a flat Qt list model: the entries, the current row, and the destination
 * list with a cancel entry in front and a trash entry behind. Every change to the entries reaches
 * views through the model's signals. setEntries resets, appendEntriesUnique inserts,
 * removeRowRange removes, reorder moves persistent indexes, and setAssignment and setCompanions
 * report one row. Gather serials come from one counter that only grows, so the order as gathered
 * can be restored later. setAssignment raises the flag that hasUnsavedAssignments reads until
 * markAssignmentsSaved clears it.
 */
#include "core/JobModel.h"

#include "util/PathList.h"
#include "util/PathRules.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace velkar {

QString cancelEntryName() {
    return QCoreApplication::translate("velkar", "取り消し");
}

QString trashEntryName() {
    return QCoreApplication::translate("velkar", "ゴミ箱");
}

QString trashAssignment() {
    return QStringLiteral("<trash>");
}

// Starts with only the two fixed entries, so destinations() keeps its invariant even before any
// setDestinations call.
JobModel::JobModel(QObject* parent)
    : QAbstractListModel(parent), m_destinations{{cancelEntryName(), QString()},
                                                 {trashEntryName(), trashAssignment()}} {}

// ---------------------------------------------------------------- the model

int JobModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : fileCount();
}

QVariant JobModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of other models, rows out of range and child indexes, so the at() below
    // cannot go out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const JobEntry& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A file "/p/IMG_1.JPG" with the companion "/p/IMG_1.CR3" is shown as "/p/IMG_1.JPG
        // (+CR3)".
        return e.companions.isEmpty() ? e.file : e.file + companionSuffix(e.companions);
    case PathRole:
        return e.file;
    case AssignmentRole:
        return e.assignment;
    case DestinationIndexRole:
        // Not stored: it is worked out on each call by scanning the destinations, so it follows
        // setDestinations without touching the entries.
        return destinationIndexOfFolder(e.assignment);
    case CompanionsRole:
        return e.companions;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> JobModel::roleNames() const {
    // Keeps the base roles, so a delegate can still ask for display alongside the roles added
    // here.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PathRole, QByteArrayLiteral("path"));
    names.insert(AssignmentRole, QByteArrayLiteral("assignment"));
    names.insert(DestinationIndexRole, QByteArrayLiteral("destinationIndex"));
    names.insert(CompanionsRole, QByteArrayLiteral("companions"));
    return names;
}

void JobModel::emitRowChanged(int i, const QList<int>& roles) {
    const QModelIndex at = index(i);
    emit dataChanged(at, at, roles);
}

// ---------------------------------------------------------------- entries

QStringList JobModel::files() const {
    QStringList out;
    out.reserve(m_entries.size());
    for (const JobEntry& e : m_entries)
        out.append(e.file);
    return out;
}

QStringList JobModel::assignments() const {
    QStringList out;
    out.reserve(m_entries.size());
    for (const JobEntry& e : m_entries)
        out.append(e.assignment);
    return out;
}

void JobModel::setCurrentIndex(int index) {
    // An index past the end falls back to -1, like a negative one, so currentIndex() is always -1
    // or a valid row.
    m_current = isRow(index) ? index : -1;
}

void JobModel::giveGatherSerials(QList<JobEntry>& entries) {
    // A list of new entries (a gather, a data file) is numbered in its own
    // order. In a list the job had (a run or an undo hands back the job's
    // own entries) the entries keep their serials, and one put back among
    // them takes its predecessor's, so that it stays beside it in the order
    // as gathered.
    const bool allNew = std::all_of(entries.cbegin(), entries.cend(),
                                    [](const JobEntry& e) { return e.gatherSerial < 0; });
    // For entries with serials [5, -1, -1, 9] (not all new), the two -1 entries both take 5 and
    // the last keeps 9. For [-1, 3], the first has no predecessor and takes the next serial from
    // the counter.
    qint64 previous = -1;
    for (JobEntry& entry : entries) {
        if (allNew || (entry.gatherSerial < 0 && previous < 0))
            entry.gatherSerial = m_nextGatherSerial++;
        else if (entry.gatherSerial < 0)
            entry.gatherSerial = previous;
        previous = entry.gatherSerial;
    }
}

void JobModel::setEntries(QList<JobEntry> entries, int current) {
    beginResetModel();
    m_entries = std::move(entries);
    // Serials are given before the reset ends, so no view or sort sees an entry still at -1.
    giveGatherSerials(m_entries);
    // Set before the views hear of the reset, so that they see the current
    // file of the new list.
    setCurrentIndex(current);
    endResetModel();
}

void JobModel::replaceFiles(const QStringList& files) {
    QList<JobEntry> entries;
    entries.reserve(files.size());
    for (const QString& f : files)
        entries.append(JobEntry{f, QString(), {}});
    setEntries(std::move(entries), -1);
}

QString companionSuffix(const QStringList& companions) {
    if (companions.isEmpty())
        return QString();
    QStringList kinds;
    for (const QString& c : companions)
        kinds << upperExtension(c).mid(1);
    // Two companions ending .cr3 and .xmp give " (+CR3+XMP)".
    return QStringLiteral(" (+") + kinds.join(QLatin1Char('+')) + QLatin1Char(')');
}

// Unlike setAssignment, this does not set m_assignmentsChanged.
void JobModel::setFiles(const QStringList& files, const QStringList& assignments, int current) {
    QList<JobEntry> entries;
    entries.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        entries.append(JobEntry{files.at(i), assignments.value(i), {}});
    setEntries(std::move(entries), current);
}

int JobModel::appendFilesUnique(const QStringList& paths, const QSet<QString>& foldingFolders) {
    QList<JobEntry> entries;
    entries.reserve(paths.size());
    for (const QString& p : paths)
        entries.append(JobEntry{p, QString(), {}});
    return appendEntriesUnique(std::move(entries), foldingFolders);
}

int JobModel::appendEntriesUnique(QList<JobEntry> entries, const QSet<QString>& foldingFolders) {
    // A file already in the job, as an entry or riding along with one,
    // is not taken twice: one run would otherwise move it twice.
    const auto keyOf = [&](const QString& path) {
        // Letter case is folded only when the path's folder is in foldingFolders. With an empty
        // set, the short-circuit skips the directoryPart call.
        return PathKey(path,
                       !foldingFolders.isEmpty() && foldingFolders.contains(directoryPart(path)));
    };
    // Seeded with every file and companion already in the job. Each accepted path is added as it
    // is taken, so repeats within the incoming list are dropped too: two "a.jpg" in one call add
    // one entry.
    QSet<PathKey> keys;
    keys.reserve(m_entries.size() + entries.size());
    for (const JobEntry& e : std::as_const(m_entries)) {
        keys.insert(keyOf(e.file));
        for (const QString& c : e.companions)
            keys.insert(keyOf(c));
    }
    QList<JobEntry> added;
    for (JobEntry& e : entries) {
        const PathKey key = keyOf(e.file);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        // A companion that is already in the job, or that an earlier companion in this call
        // already brought, is dropped, while its entry is still added.
        e.companions.removeIf([&](const QString& c) {
            const PathKey companionKey = keyOf(c);
            if (keys.contains(companionKey))
                return true;
            keys.insert(companionKey);
            return false;
        });
        added.append(std::move(e));
    }
    // Returns before beginInsertRows, so nothing added means no signal at all.
    if (added.isEmpty())
        return 0;
    const int first = fileCount();
    // A gather's files come after every file gathered before, whatever
    // order the job is in now.
    for (JobEntry& e : added)
        e.gatherSerial = -1;
    // With every serial reset to -1 the list counts as all new. With the counter at 40, three
    // added entries get 40, 41 and 42, after any serial given before.
    giveGatherSerials(added);
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    m_entries.append(std::move(added));
    endInsertRows();
    // Equals the number of entries added.
    return fileCount() - first;
}

void JobModel::removeFile(int i) {
    if (isRow(i))
        removeRowRange(i, i);
}

// Callers pass a range inside the list. Removing rows 2 to 4 moves a current row 7 to 4 and turns
// a current row 3 into -1.
void JobModel::removeRowRange(int first, int last) {
    beginRemoveRows(QModelIndex(), first, last);
    m_entries.remove(first, last - first + 1);
    if (m_current >= first && m_current <= last)
        m_current = -1;
    else if (m_current > last)
        m_current -= last - first + 1;
    endRemoveRows();
}

void JobModel::removeFiles(QList<int> rows) {
    // Rows outside the list are dropped, then the rest are sorted and deduplicated so the run
    // search below sees strictly rising rows.
    rows.removeIf([this](int i) { return !isRow(i); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last run to the first, so the rows still to go keep their
    // numbers.
    for (qsizetype end = rows.size(); end > 0;) {
        // Walks back while the previous row is exactly one less. Rows {1, 2, 3, 7, 8} are removed
        // as 7 to 8 and then 1 to 3: two signals for five rows.
        qsizetype begin = end - 1;
        while (begin > 0 && rows.at(begin - 1) == rows.at(begin) - 1)
            --begin;
        removeRowRange(rows.at(begin), rows.at(end - 1));
        end = begin;
    }
}

void JobModel::reorder(const QList<int>& order) {
    if (order.size() != m_entries.size())
        return;
    // newRow[old] is where the entry at old goes; a repeated or missing row
    // would duplicate one file and lose another.
    QList<int> newRow(order.size(), -1);
    // The whole order is checked before any signal or change, so a bad order returns with the
    // model untouched.
    for (int k = 0; k < order.size(); ++k) {
        const int old = order.at(k);
        if (!isRow(old) || newRow.at(old) >= 0)
            return;
        newRow[old] = k;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<JobEntry> entries;
    entries.reserve(order.size());
    for (int old : order)
        entries.append(std::move(m_entries[old]));
    m_entries = std::move(entries);
    if (m_current >= 0)
        m_current = newRow.at(m_current);
    // Indexes a view holds on to follow their files to the new places.
    const QModelIndexList held = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(held.size());
    for (const QModelIndex& at : held)
        moved.append(index(newRow.at(at.row())));
    changePersistentIndexList(held, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JobModel::setAssignment(int i, const QString& folder) {
    // An unchanged folder returns early, so re-assigning the same folder neither marks the job
    // unsaved nor emits a signal.
    if (!isRow(i) || m_entries.at(i).assignment == folder)
        return;
    m_entries[i].assignment = folder;
    m_assignmentsChanged = true;
    // DestinationIndexRole is derived from the assignment, so it changes with it.
    emitRowChanged(i, {AssignmentRole, DestinationIndexRole});
}

bool JobModel::hasUnsavedAssignments() const {
    // Asked only before a close or a replacement: a pass over the list then
    // costs nothing anyone waits for.
    return m_assignmentsChanged && std::any_of(m_entries.cbegin(), m_entries.cend(),
                                               [](const JobEntry& e) { return e.isAssigned(); });
}

void JobModel::setCompanions(int i, const QStringList& companions) {
    if (!isRow(i) || m_entries.at(i).companions == companions)
        return;
    m_entries[i].companions = companions;
    emitRowChanged(i, {CompanionsRole});
}

void JobModel::setTimeShift(int i, qint64 seconds) {
    // No role shows the time shift, so no dataChanged is emitted.
    if (isRow(i))
        m_entries[i].timeShift = seconds;
}

int JobModel::findNextUnassigned(int start) const {
    // A negative start begins at row 0; a start at or past the end gives -1.
    for (int i = qMax(0, start); i < fileCount(); ++i) {
        if (!isAssigned(i))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- destinations

QStringList JobModel::entryNames() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.name);
    return out;
}

QStringList JobModel::entryFolders() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.folder);
    return out;
}

QStringList JobModel::destinationNames() const {
    // Drops the cancel entry and the trash entry; with only those two it gives an empty list.
    return entryNames().mid(1, destinationCount() - 2);
}

QStringList JobModel::destinationFolders() const {
    return entryFolders().mid(1, destinationCount() - 2);
}

void JobModel::setDestinations(const QList<Destination>& destinations) {
    QList<Destination> list;
    list.reserve(destinations.size() + 2);
    // The cancel and trash entries are added here whatever the caller passes, so the caller's list
    // must hold only real destinations.
    list.append(Destination{cancelEntryName(), QString()});
    list.append(destinations);
    list.append(Destination{trashEntryName(), trashAssignment()});
    m_destinations = std::move(list);
    emit destinationsChanged();
    // Which destination a file's folder belongs to may have changed for any
    // file, assigned or not.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(fileCount() - 1), {DestinationIndexRole});
}

void JobModel::setDestinations(const QStringList& names, const QStringList& folders) {
    // names [a, b, c] with folders [x] give three destinations, b and c with empty folders.
    const qsizetype count = qMax(names.size(), folders.size());
    QList<Destination> list;
    list.reserve(count);
    for (qsizetype k = 0; k < count; ++k)
        list.append(Destination{names.value(k), folders.value(k)});
    setDestinations(list);
}

int JobModel::destinationIndexOfFolder(const QString& folder) const {
    // Checked first, because the trash assignment is not a path and must not reach samePath.
    if (isTrashAssignment(folder))
        return trashIndex();
    // The scan starts at the cancel entry, so an earlier entry wins over any later one with the
    // same folder.
    for (int k = 0; k < destinationCount(); ++k) {
        if (samePath(m_destinations.at(k).folder, folder))
            return k;
    }
    return -1;
}

void JobModel::setDefaults() {
    settings = Settings();
    options = Options();
}

} // namespace velkar
