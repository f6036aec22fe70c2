#pragma once

// The letter keys of the destinations: which letter a destination gets when
// nobody chose one, and where the chosen letters are stored.
//
// The keys live in a section of their own, [DestinationKeys], after the
// [Folder] section of the settings file or destination file:
//
//   [DestinationKeys]
//   Names=flowers,forest
//   Keys=f,o
//
// Names and Keys are comma texts of the same length: the key of each
// destination, by name, and an empty item for a destination that has none.
// Older versions read only [Folder] SendName and SendFolder (the exact line
// reader stops at the next section header) and [Setting]/[Advanced], and keep
// every other line of the file when they write it, so they neither see nor
// lose this section. Because such a version may reorder, rename or delete
// destinations without touching the keys, keys are matched by name, not by
// place; a destination whose name the section does not list gets the
// automatic key.

#include "core/Destination.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace velkar {

// The section and its keys, as written.
QString destinationKeySection(); // "DestinationKeys"

// The key ch stands for: a Latin letter a-z in either case gives its lower
// case, anything else the null QChar.
QChar destinationKeyOf(QChar ch);
inline bool isDestinationKey(QChar ch) {
    return !destinationKeyOf(ch).isNull();
}

// The automatic key of a destination named name: the first Latin letter of
// the name (after folding width and accents: "Ｆｏｏ" and "Été" count as Latin)
// that taken does not hold; when the name has none free (a Japanese name,
// say), the first free letter a-z; null when all 26 are taken.
QChar automaticKey(const QString& name, const QSet<QChar>& taken);

// The keys the destinations hold (nulls left out).
QSet<QChar> takenKeys(const QList<Destination>& destinations);

// Gives every destination whose key is null and for which needsKey holds
// its automatic key, in list order, each avoiding the keys given before.
// With needsKey empty every destination without a key gets one.
void giveAutomaticKeys(QList<Destination>& destinations, const QList<bool>& needsKey = {});

// Gives key to destination i; a destination that held key before gets
// destination i's previous key instead, so that no letter is held twice and
// no destination loses its key to another. A null key takes i's key away.
// Returns false (and changes nothing) for an index out of range or a key
// that is neither null nor a letter a-z.
bool setDestinationKey(QList<Destination>& destinations, int i, QChar key);

// The two comma texts of the section for destinations.
QString destinationKeyNamesText(const QList<Destination>& destinations);
QString destinationKeysText(const QList<Destination>& destinations);

// The section's two lists as a file holds them.
struct StoredDestinationKeys {
    QStringList names;
    QStringList keys;
};

// Destinations named and placed as names and folders (padded as the job pads
// them), with the keys of stored (none when the file has no section),
// matched by name; a stored key that is not a letter, or that an earlier
// destination already holds, counts as none stored. Destinations the section
// does not name get automatic keys; one it names with an empty key keeps
// none, as the user left it.
QList<Destination> destinationsWithKeys(const QStringList& names, const QStringList& folders,
                                        const std::optional<StoredDestinationKeys>& stored);

// The same, reading the section from the settings or destination file at
// iniPath; a file that cannot be read counts as one without the section.
QList<Destination> destinationsWithStoredKeys(const QString& iniPath, const QStringList& names,
                                              const QStringList& folders);

} // namespace velkar
