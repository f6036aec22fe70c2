#pragma once

#include <QString>

namespace velkar {

// One entry of the destination list: the name the boxes and menus show and
// the folder a file given this destination is assigned to.
struct Destination {
    QString name;
    QString folder; // empty for the cancel entry, which assigns nothing

    friend bool operator==(const Destination&, const Destination&) = default;
};

} // namespace velkar
