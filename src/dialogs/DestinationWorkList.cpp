/*
 * Edits the destination list in place. Key conflicts are settled through destinationKeyOf,
 * giveAutomaticKeys and setDestinationKey, and the moves and removal are bounds-checked index
 * operations.
 */
#include "dialogs/DestinationWorkList.h"

#include "core/DestinationKeys.h"

namespace velkar {

QStringList DestinationWorkList::names() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.name);
    return out;
}

QStringList DestinationWorkList::folders() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.folder);
    return out;
}

void DestinationWorkList::add(const QString& name, const QString& folder, QChar key) {
    key = destinationKeyOf(key);
    // needsKey runs parallel to the list and marks the entries giveAutomaticKeys is to serve. For
    // example, when B is added with key F, which A holds, A loses F and is marked, while B keeps F
    // and is not marked.
    QList<bool> needsKey(m_destinations.size(), false);
    for (qsizetype k = 0; k < m_destinations.size(); ++k) {
        if (!key.isNull() && m_destinations.at(k).key == key) {
            m_destinations[k].key = QChar();
            needsKey[k] = true;
        }
    }
    m_destinations.append(Destination{name, folder, key});
    needsKey.append(key.isNull());
    giveAutomaticKeys(m_destinations, needsKey);
}

bool DestinationWorkList::setKey(int i, QChar key) {
    return setDestinationKey(m_destinations, i, key);
}

bool DestinationWorkList::moveUp(int i) {
    // A valid i runs from 1 to count − 1, so an empty list refuses every i.
    if (i <= 0 || i >= count())
        return false;
    m_destinations.swapItemsAt(i, i - 1);
    return true;
}

bool DestinationWorkList::moveDown(int i) {
    if (i < 0 || i >= count() - 1)
        return false;
    m_destinations.swapItemsAt(i, i + 1);
    return true;
}

bool DestinationWorkList::remove(int i) {
    if (i < 0 || i >= count())
        return false;
    m_destinations.removeAt(i);
    return true;
}

void DestinationWorkList::clear() {
    m_destinations.clear();
}

} // namespace velkar
