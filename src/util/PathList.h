#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace velkar {

// An ordered result list with a set of its entries folded to one letter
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
    // Appends without the duplicate check.
    void append(const QString& path);
    bool containsNoCase(const QString& path) const;

    const QStringList& items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(int i) const { return m_items.at(i); }

private:
    QStringList m_items;
    QSet<QString> m_folded; // every entry, case-folded
};

} // namespace velkar
