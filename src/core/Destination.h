#pragma once

#include <QChar>
#include <QString>
#include <utility>

namespace velkar {

// One entry of the destination list: the name the boxes and menus show, the
// folder a file given this destination is assigned to, and the letter key
// that assigns it with one press in the destination box.
struct Destination {
    Destination() = default;
    Destination(QString name, QString folder, QChar key = QChar())
        : name(std::move(name)), folder(std::move(folder)), key(key) {}

    QString name;
    QString folder; // empty for the cancel entry, which assigns nothing
    QChar key;      // a lower-case letter a-z, or null for none

    friend bool operator==(const Destination&, const Destination&) = default;
};

} // namespace velkar
