#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace velkar {

// A path as a key that compares and hashes without regard to letter case,
// the way QString::compare does when it ignores case. The hash is worked out
// once and compared first: QHash compares the keys it probes, and comparing
// paths without regard to case is slow.
class CaseInsensitivePath {
public:
    explicit CaseInsensitivePath(const QString& path);
    // The key of folder's path followed by name, hashed on from folder's
    // hash: a search of a folder hashes its path once and then only each
    // name. Hashing every full path cost a recursive drop of 100,000 files a
    // fifth of its work, more than its bound (1.5 times a plain walk) left.
    CaseInsensitivePath(const CaseInsensitivePath& folder, const QString& name);
    bool operator==(const CaseInsensitivePath& other) const {
        return m_hash == other.m_hash && m_path.size() == other.m_path.size() &&
               m_path.compare(other.m_path, Qt::CaseInsensitive) == 0;
    }
    size_t hash() const { return size_t(m_hash); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    quint64 m_hash;
};
size_t qHash(const CaseInsensitivePath& key, size_t seed = 0) noexcept;

// An ordered result list with a set of its entries without regard to letter
// case, so that the duplicate check of a search stays linear in the number
// of paths it collects. Two paths count as equal exactly when
// QString::compare ignoring case says so.
class PathList {
public:
    PathList() = default;
    explicit PathList(const QStringList& items);

    // Appends path unless an entry equal to it without regard to letter
    // case is already listed; returns whether it was appended.
    bool appendUnique(const QString& path);
    bool appendUnique(const CaseInsensitivePath& key);
    // Appends without the duplicate check.
    void append(const QString& path);
    bool containsNoCase(const QString& path) const;
    // Makes room for size entries in all, so that a search that knows how
    // many paths it brings grows the list and its index once.
    void reserve(qsizetype size);

    const QStringList& items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(int i) const { return m_items.at(i); }

private:
    QStringList m_items;
    QSet<CaseInsensitivePath> m_index;
};

} // namespace velkar
