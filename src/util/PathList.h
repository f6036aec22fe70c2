#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velkar {

class CaseFolding;

// A path as a key of a set of files. Two keys are one file when their paths
// are the same, or when both lie where the file system folds letter case and
// the paths differ only in case (as QString::compare ignoring case says).
// The hash ignores case in every key, so that both kinds meet in one set; it
// is worked out once and compared first: QHash compares the keys it probes,
// and comparing paths without regard to case is slow.
class PathKey {
public:
    // foldsCase: the file system looks the path's name up without regard
    // to letter case (see CaseFolding).
    explicit PathKey(const QString& path, bool foldsCase = false);
    // The key of folder's path followed by name, hashed on from folder's
    // hash: a search of a folder hashes its path once and then only each
    // name. Hashing every full path cost a recursive drop of 100,000 files a
    // fifth of its work, more than its bound (1.5 times a plain walk) left.
    PathKey(const PathKey& folder, const QString& name, bool foldsCase);
    bool operator==(const PathKey& other) const {
        if (m_hash != other.m_hash || m_path.size() != other.m_path.size())
            return false;
        return m_foldsCase && other.m_foldsCase
                   ? m_path.compare(other.m_path, Qt::CaseInsensitive) == 0
                   : m_path == other.m_path;
    }
    size_t hash() const { return size_t(m_hash); }
    const QString& path() const { return m_path; }
    bool foldsCase() const { return m_foldsCase; }

private:
    QString m_path;
    quint64 m_hash;
    bool m_foldsCase;
};
size_t qHash(const PathKey& key, size_t seed = 0) noexcept;

// An ordered result list with a set of its entries, so that the duplicate
// check of a search stays linear in the number of paths it collects. Paths
// are one file as PathKey says; without a CaseFolding to ask, no folder
// folds and only the same path is the same file.
class PathList {
public:
    PathList() = default;
    explicit PathList(const QStringList& items);

    // The answers on which folders fold letter case; folding must outlive
    // the list. Set it before the first path is added.
    void setCaseFolding(CaseFolding* folding) { m_folding = folding; }
    // Whether names in folder (with its trailing separator) fold their case.
    bool foldsNamesIn(const QString& folder) const;

    // Appends path unless it is listed already (the same file as a listed
    // entry); returns whether it was appended.
    bool appendUnique(const QString& path);
    bool appendUnique(const PathKey& key);
    // Appends without the duplicate check.
    void append(const QString& path);
    bool contains(const QString& path) const;
    // Makes room for size entries in all, so that a search that knows how
    // many paths it brings grows the list and its index once.
    void reserve(qsizetype size);

    // Names a search met and left out because they are not text (not valid
    // UTF-8): such a file could be listed but never moved by its name. Each
    // is counted once, by its path's bytes, however often searches meet it.
    void countUndecodableName(const QByteArray& nativePath) {
        m_undecodableNames.insert(nativePath);
    }
    int undecodableNames() const { return int(m_undecodableNames.size()); }

    const QStringList& items() const { return m_items; }
    // Rearranges the entries from first on with sort(begin, end), which
    // must keep the same entries: the index stays as it is.
    template <typename Sort> void rearrangeFrom(int first, Sort sort) {
        sort(m_items.begin() + first, m_items.end());
    }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(int i) const { return m_items.at(i); }

private:
    PathKey keyOf(const QString& path) const;

    QStringList m_items;
    QSet<PathKey> m_index;
    CaseFolding* m_folding = nullptr;
    QSet<QByteArray> m_undecodableNames;
};

} // namespace velkar
