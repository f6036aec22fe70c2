#pragma once

#include "core/Destination.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velkar {

// The list the destination dialog edits, with the destinations' keys: no
// letter is held twice. A move or delete with an index out of range does
// nothing.
class DestinationWorkList {
public:
    DestinationWorkList() = default;
    explicit DestinationWorkList(const QList<Destination>& destinations)
        : m_destinations(destinations) {}

    const QList<Destination>& destinations() const { return m_destinations; }
    // The names as the lists show them, and the folders, in order.
    QStringList names() const;
    QStringList folders() const;
    int count() const { return int(m_destinations.size()); }

    // Appends a destination with key, or with its automatic key when key is
    // null. A key another destination holds moves to the new one, and the
    // other gets its own automatic key among the letters still free.
    void add(const QString& name, const QString& folder, QChar key = QChar());
    // Gives destination i the key (null: none); the destination that held
    // it takes i's old key in exchange. False for a bad index or key.
    bool setKey(int i, QChar key);
    // Exchange entries i and i - 1 (i + 1); false when i has no neighbour there.
    bool moveUp(int i);
    bool moveDown(int i);
    bool remove(int i);
    void clear();

private:
    QList<Destination> m_destinations;
};

} // namespace velkar
