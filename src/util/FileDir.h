#pragma once

// File and directory utilities: searches with an attribute mask, file size,
// whole-file read and write with a ".bak" copy of the previous file.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velkar {

// Attribute word bits as a directory enumeration reports them. On POSIX:
// read-only when the owner cannot write, hidden when the name begins with a
// dot, directory; a plain file has the word 0.
enum : quint32 {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeIdAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
};

// Wanted-mask bits: which entries a search collects.
enum : quint8 {
    WantReadOnly = 0x01,
    WantHidden = 0x02,
    WantSystem = 0x04,
    WantArchive = 0x08,
    WantPlain = 0x10,
};

using EntryCallback = std::function<void(const QString&)>;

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

// The entries of the directories that a series of searches has read, kept
// so that searching one tree for several patterns in a row (first "*.JPG",
// then "*.JPEG", then "*.BMP") reads each directory from the disk only once.
// The later searches see the entries as they were at the first reading,
// which is what the series would see if the tree held still meanwhile: use
// one only for searches that run back to back, and drop it after them.
class DirectoryListings {
public:
    DirectoryListings();
    ~DirectoryListings();
    DirectoryListings(const DirectoryListings&) = delete;
    DirectoryListings& operator=(const DirectoryListings&) = delete;

    struct Listing;
    // The listing kept for dir, or null.
    const Listing* find(const QString& dir) const;
    void keep(const QString& dir, Listing listing);

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

bool attributesMatch(quint8 wanted, quint32 attr);
// The attribute word of a path; ok is false when it cannot be read.
quint32 fileAttributes(const QString& path, bool* ok = nullptr);

// The folder part of a path or mask, with its trailing separator (empty when
// the path has none), and the file-name part.
QString directoryPart(const QString& path);
QString fileNamePart(const QString& path);

// Masks: the file-name part may hold "*" and "?", matched without regard to
// letter case; "*.*" matches every name. Entries come in directory order,
// unsorted. The searches never fail: a folder that cannot be read adds
// nothing. A link counts as what it names for the attribute word; fifos,
// sockets and devices carry SystemAttribute, so that 0x19 never collects them.
void findFiles(const QString& mask, quint8 wanted, PathList& result);
// The entry callback gets the bare name of every entry the mask matches,
// collected or not, "." and ".." included when the pattern matches them.
void findFilesReportingEntries(const QString& mask, quint8 wanted, PathList& result,
                 const EntryCallback& entryCallback);
void findFilesRecursive(const QString& mask, quint8 wanted, PathList& result,
                   const EntryCallback& directoryCallback);
// The same, reading the directories through listings: a directory already
// listed there is not read again, one read now is added.
void findFilesRecursive(const QString& mask, quint8 wanted, PathList& result,
                   const EntryCallback& directoryCallback, DirectoryListings& listings);
// Appends folder + name + separator for each subfolder of the mask's folder
// that is not hidden; links to folders are left out, so the deep walk,
// pre-order and depth first, can never run round a link cycle.
void findSubFolders(const QString& mask, QStringList& result);

// Size in bytes; 0 when no file exists at path (a directory counts as none).
// Throws IOError when the file exists but cannot be opened.
qint32 fileLength(const QString& path);
QString backupName(const QString& path);
void renameToBackup(const QString& path);
// Throws IOError; out is left unchanged on failure.
void readWholeFile(const QString& path, QByteArray& out);
// The previous file moves to its ".bak" name; the new content is written to
// a temporary file and renamed into place. Throws IOError.
void writeWholeFile(const QString& path, const QByteArray& text);

} // namespace velkar
