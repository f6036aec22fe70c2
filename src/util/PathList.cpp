#include "util/PathList.h"

namespace velkar {

PathList::PathList(const QStringList& items) {
    for (const QString& item : items)
        append(item);
}

bool PathList::appendUnique(const QString& path) {
    const QString folded = path.toCaseFolded();
    if (m_folded.contains(folded))
        return false;
    m_items.append(path);
    m_folded.insert(folded);
    return true;
}

void PathList::append(const QString& path) {
    m_items.append(path);
    m_folded.insert(path.toCaseFolded());
}

bool PathList::containsNoCase(const QString& path) const {
    return m_folded.contains(path.toCaseFolded());
}

} // namespace velkar
