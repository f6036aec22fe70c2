#pragma once

// Sending files to the desktop's trash the way file managers do, so that
// the user can look at them and restore them from there: the file goes
// under a trash folder's files/, and beside it in info/ a NAME.trashinfo
// that tells the file's old path (percent-encoded as in URLs) and the time
// of deletion.
//
// A file on the same file system as the home trash ($XDG_DATA_HOME/Trash,
// ~/.local/share/Trash by default) goes there; a file on another volume
// goes to that volume's own trash: $topdir/.Trash/$uid when the volume has a
// shared .Trash folder (a real folder, not a link, with the sticky bit) and
// the $uid folder in it is the user's own, which nobody else may write;
// otherwise $topdir/.Trash-$uid, again only when it is the user's own. A
// trash folder in another user's hands would let that user read and delete
// the files sent there. A file is only ever renamed into the trash,
// never copied and deleted: a volume without a trash folder the user may
// write means the file stays where it is, and the caller is told so.
//
// The .trashinfo is created first, exclusively, and so claims the name in
// the trash; the rename follows. A crash between the two leaves an info
// file without its file, which is harmless: the file manager lists nothing
// for it, and the caller that journals the step removes it on recovery.

#include "sorting/FileOps.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velkar {

// Where a file went in the trash: the file itself and its info file.
struct TrashEntry {
    QString file; // .../Trash/files/NAME
    QString info; // .../Trash/info/NAME.trashinfo
    // The info file's identity, where the entry was claimed here: only the
    // info file made for the entry is ever removed again, never one that
    // took its name since (the file manager's, for a file trashed anew).
    std::optional<FileIdentity> infoIdentity;

    bool operator==(const TrashEntry&) const = default;
};

class Trash {
public:
    // The file system a path is on, and the folder at its top (its mount
    // point); nullopt when the path cannot be examined.
    struct Volume {
        quint64 device = 0;
        QString topDirectory;
    };
    using VolumeOf = std::function<std::optional<Volume>(const QString& path)>;
    using Clock = std::function<QDateTime()>;

    // homeTrash: the home trash folder, normally defaultHomeTrash(). The
    // file layer does the renames, so that its hook can fail or interrupt
    // them in tests.
    Trash(FileOps& ops, QString homeTrash);

    // $XDG_DATA_HOME/Trash when XDG_DATA_HOME holds an absolute path,
    // otherwise $HOME/.local/share/Trash; empty when neither is known (no
    // home trash then, rather than one made in the working folder).
    static QString defaultHomeTrash();

    // Tests place files on other volumes, and fix the deletion time.
    void setVolumeOf(VolumeOf volumeOf) {
        m_volumeOf = std::move(volumeOf);
        m_places.clear();
    }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Which trash folder (the one holding files/ and info/) a file at path
    // would go to, made if it is missing; an errno value when the file's
    // volume has no trash the user may write.
    FileResult trashFolderFor(const QString& path, QString* folder) const;

    // Moves the file at path into the trash. On success entry tells where
    // it went. On failure the file is where it was and no info file is
    // left behind.
    FileResult moveToTrash(const QString& path, TrashEntry* entry);

    // The two halves of moveToTrash, for a caller that records the target
    // in between: claim() writes the info file for the file at path under
    // a free name and tells the entry whose file is still to be moved there
    // (a rename, never a copy: the trash is on the file's own device);
    // release() removes the info file of a claim that was not used.
    //
    // With durable unset the info file is left to the system to write:
    // claims made in a batch are then flushed together (syncClaims()), one
    // wait for the disk instead of one per file, before their files move.
    FileResult claim(const QString& path, TrashEntry* entry, bool durable = true);
    FileResult syncClaims(const QList<TrashEntry>& entries);
    static void release(const TrashEntry& entry);
    // Removes the entry's info file only when it is still the file identity
    // names: for a caller that learnt of the entry from a journal, which
    // anyone may have written.
    static void releaseIfSame(const TrashEntry& entry, const FileIdentity& identity);

    // The entry of a file in a trash's files/ folder: its info file beside.
    static TrashEntry entryOfFile(const QString& trashedFile);

    // Puts a trashed file back at path, which must be free, and removes
    // its info file (whatever its identity: the caller names the entry).
    FileResult restore(const TrashEntry& entry, const QString& path);

    // The content of a .trashinfo for a file whose old path, as written
    // (absolute for the home trash, relative to the top folder for a
    // volume's trash), is storedPath.
    static QByteArray infoContent(const QString& storedPath, const QDateTime& deletedAt);
    // The old path that a .trashinfo names, decoded; empty when it names none.
    static QString pathInInfo(const QByteArray& content);

    static std::optional<Volume> systemVolumeOf(const QString& path);

private:
    // Where the files of one folder go: the folder's canonical path, its
    // volume, and the trash folder there.
    struct Place {
        QString folder;
        Volume volume;
        QString trash;
        bool home = false;
    };
    // The place of the files of folder, found through its file fileName.
    FileResult placeOf(const QString& folder, const QString& fileName, Place* place);
    FileResult claimIn(const Place& place, const QString& fileName, TrashEntry* entry,
                       bool durable);
    FileResult homeTrashFor(const Volume& volume, QString* folder) const;
    FileResult volumeTrashFor(const Volume& volume, QString* folder) const;

    FileOps& m_ops;
    QString m_homeTrash;
    VolumeOf m_volumeOf;
    Clock m_clock;
    // A run sends many files of one folder: the folder's place is found
    // once (its canonical path, its volume, its trash folder made sure of),
    // not for every file.
    QHash<QString, Place> m_places;
};

} // namespace velkar
