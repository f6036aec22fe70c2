#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace velkar {

// An ordered result list with an index that finds an entry equal to a path
// without regard to letter case in constant time, so that the duplicate
// check of a search stays linear in the number of paths it collects. The
// index holds a case-insensitive hash and the position of each entry; two
// paths count as equal exactly when QString::compare ignoring case says so.
class PathList {
public:
    PathList() = default;
    explicit PathList(const QStringList& items);

    // Appends path unless an entry equal to it without regard to letter
    // case is already listed; returns whether it was appended.
    bool appendUnique(const QString& path);
    // Appends without the duplicate check.
    void append(const QString& path);
    bool containsNoCase(const QString& path) const;

    const QStringList& items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(int i) const { return m_items.at(i); }

private:
    struct Slot {
        size_t hash = 0;
        qsizetype index = -1; // position in m_items; -1 for an empty slot
    };
    static size_t hashNoCase(QStringView path);
    qsizetype find(QStringView path, size_t hash) const;
    void index(size_t hash, qsizetype position);

    QStringList m_items;
    std::vector<Slot> m_slots; // open addressing, a power of two in size
};

} // namespace velkar
