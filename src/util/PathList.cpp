#include "util/PathList.h"

#include "util/CaseFolding.h"
#include "util/PathRules.h"

namespace velkar {

namespace {

// Hashes text on from h, which is the hash of what comes before it,
// without regard to letter case. The characters are folded as they are hashed: a folded copy of
// every path (QString::toCaseFolded) took a third of a recursive search of 100,000 files. A
// surrogate pair is folded as one character by the comparison, so pairs are left out of the hash:
// paths that compare equal still hash alike.
quint64 foldedHash(QStringView text, quint64 h) {
    for (const QChar qc : text) {
        char16_t c = qc.unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
        } else if (QChar::isSurrogate(c)) {
            continue;
        } else {
            c = QChar::toCaseFolded(c);
        }
        h = h * 31 + c;
    }
    return h;
}

} // namespace

PathKey::PathKey(const QString& path, bool foldsCase)
    : m_path(path), m_hash(foldedHash(path, 0)), m_foldsCase(foldsCase) {}

PathKey::PathKey(const PathKey& folder, const QString& name, bool foldsCase)
    : m_path(folder.m_path + name), m_hash(foldedHash(name, folder.m_hash)),
      m_foldsCase(foldsCase) {}

size_t qHash(const PathKey& key, size_t seed) noexcept {
    // Similar paths give nearby sums: Qt's integer hash spreads them.
    return ::qHash(quint64(key.hash()), seed);
}

PathList::PathList(const QStringList& items) {
    for (const QString& item : items)
        append(item);
}

bool PathList::foldsNamesIn(const QString& folder) const {
    return m_folding != nullptr && m_folding->foldsNamesIn(folder);
}

PathKey PathList::keyOf(const QString& path) const {
    return PathKey(path, foldsNamesIn(directoryPart(path)));
}

bool PathList::appendUnique(const QString& path) {
    return appendUnique(keyOf(path));
}

bool PathList::appendUnique(const PathKey& key) {
    const qsizetype before = m_index.size();
    m_index.insert(key);
    if (m_index.size() == before)
        return false;
    m_items.append(key.path());
    return true;
}

void PathList::append(const QString& path) {
    m_items.append(path);
    m_index.insert(keyOf(path));
}

void PathList::reserve(qsizetype size) {
    m_items.reserve(size);
    m_index.reserve(size);
}

bool PathList::contains(const QString& path) const {
    return m_index.contains(keyOf(path));
}

} // namespace velkar
