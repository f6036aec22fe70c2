/*
 * Gives each destination a one-letter key and keeps those keys across saves.
 * destinationsWithStoredKeys reads the Names and Keys lines of [DestinationKeys], and
 * destinationsWithKeys matches them to the destination list by name, in order. giveAutomaticKeys
 * then gives the destinations still without a key a letter from their own name, or the first free
 * letter. destinationsWithKeys never gives one key to two destinations, and setDestinationKey
 * keeps it so by swapping.
 */
#include "core/DestinationKeys.h"

#include "util/CommaText.h"
#include "util/IniLineReader.h"

namespace velkar {

namespace {

// A value no line can hold: tells a missing key line from an empty one.
const QString Missing = QStringLiteral("\n");

// Tries a to z in order; returns the null char when all 26 letters are taken.
QChar firstFreeLetter(const QSet<QChar>& taken) {
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        if (!taken.contains(QChar(c)))
            return QChar(c);
    }
    return QChar();
}

} // namespace

QString destinationKeySection() {
    return QStringLiteral("DestinationKeys");
}

// Maps a-z to itself and A-Z to lower case; anything else, such as a digit or a non-Latin letter,
// gives null, meaning no key.
QChar destinationKeyOf(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'a' && c <= u'z')
        return ch;
    if (c >= u'A' && c <= u'Z')
        return QChar(char16_t(c - u'A' + u'a'));
    return QChar();
}

QChar automaticKey(const QString& name, const QSet<QChar>& taken) {
    // Compatibility decomposition turns full-width letters into plain ones
    // and splits accents off their letters, so that "Ｆｌｏｗｅｒｓ" and "Été"
    // offer the letters a reader sees in them.
    const QString plain = name.normalized(QString::NormalizationForm_KD);
    // The first letter of the name not yet taken wins: "Beach" with b taken gives e.
    for (const QChar ch : plain) {
        const QChar key = destinationKeyOf(ch);
        if (!key.isNull() && !taken.contains(key))
            return key;
    }
    return firstFreeLetter(taken);
}

QSet<QChar> takenKeys(const QList<Destination>& destinations) {
    QSet<QChar> taken;
    for (const Destination& d : destinations) {
        if (!d.key.isNull())
            taken.insert(d.key);
    }
    return taken;
}

// Only destinations without a key are filled, so keys already set stay, and each new key is added
// to taken before the next destination is looked at.
void giveAutomaticKeys(QList<Destination>& destinations, const QList<bool>& needsKey) {
    QSet<QChar> taken = takenKeys(destinations);
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        Destination& d = destinations[i];
        // An empty needsKey gives every destination a key; a non-empty one shorter than the list
        // gives none to the destinations past its end.
        if (!d.key.isNull() || !needsKey.value(i, needsKey.isEmpty()))
            continue;
        d.key = automaticKey(d.name, taken);
        if (!d.key.isNull())
            taken.insert(d.key);
    }
}

// Returns false and changes nothing for an index out of range or a key that is not a lower-case
// letter; a null key just takes the key away.
bool setDestinationKey(QList<Destination>& destinations, int i, QChar key) {
    if (i < 0 || i >= destinations.size())
        return false;
    if (!key.isNull() && destinationKeyOf(key) != key)
        return false;
    const QChar previous = destinations.at(i).key;
    if (!key.isNull()) {
        // Whoever held the key gets destination i's previous key, a swap: if i holds b and another
        // holds a, setting a leaves the other with b.
        for (Destination& other : destinations) {
            if (other.key == key)
                other.key = previous;
        }
    }
    destinations[i].key = key;
    return true;
}

QString destinationKeyNamesText(const QList<Destination>& destinations) {
    QStringList names;
    for (const Destination& d : destinations)
        names.append(d.name);
    return toCommaText(names);
}

QString destinationKeysText(const QList<Destination>& destinations) {
    QStringList keys;
    for (const Destination& d : destinations)
        keys.append(d.key.isNull() ? QString() : QString(d.key));
    return toCommaText(keys);
}

QList<Destination> destinationsWithKeys(const QStringList& names, const QStringList& folders,
                                        const std::optional<StoredDestinationKeys>& stored) {
    // The longer list sets the count; a missing name or folder comes out empty.
    const qsizetype count = qMax(names.size(), folders.size());
    QList<Destination> list;
    list.reserve(count);
    for (qsizetype k = 0; k < count; ++k)
        list.append(Destination{names.value(k), folders.value(k), QChar()});

    QList<bool> needsKey(count, true);
    if (stored) {
        const QStringList& storedNames = stored->names;
        const QStringList& storedKeys = stored->keys;
        QList<bool> used(storedNames.size(), false);
        QSet<QChar> taken;
        for (qsizetype k = 0; k < count; ++k) {
            // The first stored entry of this name not matched yet: two
            // destinations of one name keep their keys in their order.
            qsizetype j = 0;
            while (j < storedNames.size() && (used.at(j) || storedNames.at(j) != list.at(k).name))
                ++j;
            if (j == storedNames.size())
                continue;
            used[j] = true;
            const QString stored = storedKeys.value(j);
            if (stored.isEmpty()) {
                // Taken away on purpose: the destination stays without.
                needsKey[k] = false;
                continue;
            }
            // A stored key longer than one character, not a letter, or already taken by an earlier
            // destination is passed over, and the destination gets an automatic key later instead.
            const QChar key = stored.size() == 1 ? destinationKeyOf(stored.at(0)) : QChar();
            if (key.isNull() || taken.contains(key))
                continue;
            list[k].key = key;
            taken.insert(key);
        }
    }
    giveAutomaticKeys(list, needsKey);
    return list;
}

QList<Destination> destinationsWithStoredKeys(const QString& iniPath, const QStringList& names,
                                              const QStringList& folders) {
    const QString section = destinationKeySection();
    const QString namesText = readIniLineValue(iniPath, section, QStringLiteral("Names"), Missing);
    const QString keysText = readIniLineValue(iniPath, section, QStringLiteral("Keys"), Missing);
    std::optional<StoredDestinationKeys> stored;
    // The stored section counts only when both lines are there; otherwise every destination gets
    // an automatic key.
    if (namesText != Missing && keysText != Missing)
        stored = StoredDestinationKeys{fromCommaText(namesText), fromCommaText(keysText)};
    return destinationsWithKeys(names, folders, stored);
}

} // namespace velkar
