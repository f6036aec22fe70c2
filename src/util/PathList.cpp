#include "util/PathList.h"

namespace velkar {

PathList::PathList(const QStringList& items) {
    for (const QString& item : items)
        append(item);
}

size_t PathList::hashNoCase(QStringView path) {
    // FNV-1a over the code units folded as QString::compare folds them
    // when it ignores case, so that paths it calls equal hash alike.
    quint64 h = 0xcbf29ce484222325ull;
    char16_t last = 0;
    for (const QChar qc : path) {
        char16_t c = qc.unicode();
        const char16_t original = c;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
        } else if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last)) {
            c = QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, c)));
        } else if (!QChar::isSurrogate(c)) {
            c = QChar::toCaseFolded(c);
        }
        last = original;
        h = (h ^ c) * 0x100000001b3ull;
    }
    // Mix the high bits down: the table uses the low bits.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return size_t(h);
}

qsizetype PathList::find(QStringView path, size_t hash) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.index < 0)
            return -1;
        if (slot.hash == hash &&
            QStringView(m_items.at(slot.index)).compare(path, Qt::CaseInsensitive) == 0)
            return slot.index;
    }
}

void PathList::index(size_t hash, qsizetype position) {
    // Keep the table at most half full.
    if (size_t(m_items.size()) * 2 > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(std::max<size_t>(64, old.size() * 2));
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].index >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].index >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, position};
}

bool PathList::appendUnique(const QString& path) {
    const size_t hash = hashNoCase(path);
    if (find(path, hash) >= 0)
        return false;
    m_items.append(path);
    index(hash, m_items.size() - 1);
    return true;
}

void PathList::append(const QString& path) {
    m_items.append(path);
    index(hashNoCase(path), m_items.size() - 1);
}

bool PathList::containsNoCase(const QString& path) const {
    return find(path, hashNoCase(path)) >= 0;
}

} // namespace velkar
