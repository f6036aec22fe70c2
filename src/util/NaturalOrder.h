#pragma once

// The order in which a person reads a folder, as file managers list it:
// letter case ignored and runs of digits compared as numbers (IMG_2 before
// IMG_10), by the collation of a language. The order the file system lists
// a folder in is none a person can follow: on ext4 it is a hash.

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QStringList>

namespace velkar {

class NaturalOrder {
public:
    // The collation of locale: the window's language by default.
    explicit NaturalOrder(const QLocale& locale = QLocale());

    // Sorts paths (absolute, with '/' or the native separator) as a walk of
    // their folders lists them: in each folder its own files first, in
    // name order, then each subfolder in name order, with its files and
    // subfolders the same way. Names equal but for letter case keep a
    // fixed order between them (by their code points).
    void sortAsWalked(QStringList::iterator first, QStringList::iterator last) const;
    void sortAsWalked(QStringList& paths) const { sortAsWalked(paths.begin(), paths.end()); }
    // The same order as a permutation: element k is the index in paths of
    // the path that goes to place k.
    QList<int> walkedOrder(const QStringList& paths) const;

private:
    QCollator m_collator;
};

} // namespace velkar
