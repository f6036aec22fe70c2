#include "core/JobModel.h"

#include "util/PathRules.h"

#include <QCoreApplication>
#include <QSet>

namespace velkar {

QString cancelEntryName() {
    return QCoreApplication::translate("velkar", "取り消し");
}

JobModel::JobModel() : m_entryNames{cancelEntryName()}, m_entryFolders{QString()} {}

void JobModel::setCurrentIndex(int index) {
    m_current = (index >= 0 && index < fileCount()) ? index : -1;
}

void JobModel::replaceFiles(const QStringList& files) {
    m_files = files;
    m_assignments = QStringList(files.size(), QString());
    m_current = -1;
    ++m_filesRevision;
}

void JobModel::setFiles(const QStringList& files, const QStringList& assignments, int current) {
    m_files = files;
    m_assignments = assignments;
    resizeAssignments(fileCount());
    setCurrentIndex(current);
    ++m_filesRevision;
}

int JobModel::appendFilesUnique(const QStringList& paths) {
    QSet<QString> keys;
    keys.reserve(m_files.size() + paths.size());
    for (const QString& f : std::as_const(m_files))
        keys.insert(f.toCaseFolded());
    int added = 0;
    for (const QString& p : paths) {
        const QString key = p.toCaseFolded();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        m_files.append(p);
        m_assignments.append(QString());
        ++added;
    }
    if (added > 0)
        ++m_filesRevision;
    return added;
}

void JobModel::removeFile(int i) {
    if (i < 0 || i >= fileCount())
        return;
    m_files.removeAt(i);
    m_assignments.removeAt(i);
    if (m_current == i)
        m_current = -1;
    else if (m_current > i)
        --m_current;
    ++m_filesRevision;
}

void JobModel::reorder(const QList<int>& order) {
    if (order.size() != m_files.size())
        return;
    QStringList files;
    QStringList sends;
    files.reserve(order.size());
    sends.reserve(order.size());
    for (int old : order) {
        files.append(m_files.at(old));
        sends.append(m_assignments.at(old));
    }
    m_files = std::move(files);
    m_assignments = std::move(sends);
    m_current = -1;
    ++m_filesRevision;
}

void JobModel::setAssignment(int i, const QString& folder) {
    if (i >= 0 && i < fileCount())
        m_assignments[i] = folder;
}

void JobModel::resizeAssignments(int count) {
    while (m_assignments.size() < count)
        m_assignments.append(QString());
    while (m_assignments.size() > count)
        m_assignments.removeLast();
}

int JobModel::findNextUnassigned(int start) const {
    for (int i = qMax(0, start); i < fileCount(); ++i) {
        if (m_assignments.at(i).isEmpty())
            return i;
    }
    return -1;
}

void JobModel::setDestinations(const QStringList& names, const QStringList& folders) {
    QStringList n = names;
    QStringList f = folders;
    while (n.size() < f.size())
        n.append(QString());
    while (f.size() < n.size())
        f.append(QString());
    n.prepend(cancelEntryName());
    f.prepend(QString());
    m_entryNames = std::move(n);
    m_entryFolders = std::move(f);
    ++m_destinationsRevision;
}

int JobModel::destinationIndexOfFolder(const QString& folder) const {
    for (int k = 0; k < destinationCount(); ++k) {
        if (samePath(m_entryFolders.at(k), folder))
            return k;
    }
    return -1;
}

void JobModel::setDefaults() {
    settings = Settings();
    options = Options();
}

} // namespace velkar
