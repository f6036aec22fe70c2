#include "core/JobModel.h"

#include "util/PathRules.h"

#include <QCoreApplication>
#include <QSet>

namespace velkar {

QString CancelEntryName() {
    return QCoreApplication::translate("velkar", "取り消し");
}

JobModel::JobModel() : m_sendNames{CancelEntryName()}, m_sendFolders{QString()} {}

void JobModel::setCurrentIndex(int index) {
    m_current = (index >= 0 && index < fileCount()) ? index : -1;
}

void JobModel::replaceFiles(const QStringList& files) {
    m_files = files;
    m_sendToList = QStringList(files.size(), QString());
    m_current = -1;
    ++m_filesRevision;
}

void JobModel::setFiles(const QStringList& files, const QStringList& assignments, int current) {
    m_files = files;
    m_sendToList = assignments;
    FitSendToList(fileCount());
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
        m_sendToList.append(QString());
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
    m_sendToList.removeAt(i);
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
        sends.append(m_sendToList.at(old));
    }
    m_files = std::move(files);
    m_sendToList = std::move(sends);
    m_current = -1;
    ++m_filesRevision;
}

void JobModel::setAssignment(int i, const QString& folder) {
    if (i >= 0 && i < fileCount())
        m_sendToList[i] = folder;
}

void JobModel::FitSendToList(int count) {
    while (m_sendToList.size() < count)
        m_sendToList.append(QString());
    while (m_sendToList.size() > count)
        m_sendToList.removeLast();
}

int JobModel::findNextBlank(int start) const {
    for (int i = qMax(0, start); i < fileCount(); ++i) {
        if (m_sendToList.at(i).isEmpty())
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
    n.prepend(CancelEntryName());
    f.prepend(QString());
    m_sendNames = std::move(n);
    m_sendFolders = std::move(f);
    ++m_destinationsRevision;
}

int JobModel::destinationIndexOfFolder(const QString& folder) const {
    for (int k = 0; k < destinationCount(); ++k) {
        if (SamePath(m_sendFolders.at(k), folder))
            return k;
    }
    return -1;
}

void JobModel::SetDefaults() {
    settings = Settings();
    options = Options();
}

} // namespace velkar
