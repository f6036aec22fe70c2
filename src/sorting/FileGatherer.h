#pragma once

// Gathering the pictures that dropped paths stand for, without a window: a
// dropped folder gives its pictures (those of its subfolders too when the
// search is recursive), a dropped picture gives itself, and the drop may
// bring destination files and a data file along.
//
// A picture is a file with one of the picture extensions (by default every
// kind the program shows, see PictureKind.h). A dropped folder is searched
// with one pattern per extension ("*.JPG", "*.JPEG", "*.BMP", "*.PNG", ...)
// in that order, each over the whole folder (and tree) before the next;
// within a folder the order is the file system's, nothing is sorted.
// The folder searches leave out a path already gathered (equal without
// regard to letter case); a dropped picture is taken as it is, even when a
// folder dropped before it gave the same path. A dropped name whose
// attributes cannot be read (deleted meanwhile) counts as a folder and gives
// nothing. Names of any other kind are passed over silently.

#include "util/PictureKind.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velkar {

class PathList;

struct GatheredFiles {
    // The pictures, in the order gathered.
    QStringList pictures;
    // The destination files (".KVP") met, in the order met: each dropped
    // one, and the first that a dropped folder itself holds.
    QStringList destinationFiles;
    // A data file (".KVX") dropped alone: the drop opens it, and nothing
    // else is gathered. Dropped with other names it is passed over.
    QString dataFile;
};

class FileGatherer {
public:
    using TextReport = std::function<void(const QString& text)>;
    using EntryHook = std::function<void()>;
    using DestinationFileHandler = std::function<void(const QString& path)>;

    void setRecursive(bool recursive) { m_recursive = recursive; }
    // The extensions gathered, upper case without a dot, in the order of the
    // folder passes (allPictureExtensions() unless the settings restrict it).
    void setPictureExtensions(QStringList extensions) { m_extensions = std::move(extensions); }
    const QStringList& pictureExtensions() const { return m_extensions; }

    // Receives what the message panel shows while gathering runs: first
    // "ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中", then, for each dropped folder, its path followed by
    // " ﾌｫﾙﾀﾞ検索中", and in a recursive search the same after each pattern
    // of each folder searched ("/photos/trip/*.JPG ﾌｫﾙﾀﾞ検索中"). No event
    // is handled during a recursive search, so the receiver has to paint
    // the text itself.
    void setTextReport(TextReport report) { m_textReport = std::move(report); }
    // Called after every directory entry that a search of one folder (not
    // recursive) reads, so that the caller can let pending events run.
    void setEntryHook(EntryHook hook) { m_entryHook = std::move(hook); }
    // Called with each destination file as soon as it is met, before the
    // next dropped path is looked at: a destination file may carry options,
    // and loaded at once it counts for the paths dropped after it. The
    // handler may change the recursion for them.
    void setDestinationFileHandler(DestinationFileHandler handler) {
        m_destinationFileHandler = std::move(handler);
    }

    // The paths in the order the desktop gave them.
    GatheredFiles gather(const QStringList& paths);

    // The data file that paths stand for: the only path, when it has the
    // extension ".KVX" in any letter case; empty otherwise.
    static QString loneDataFile(const QStringList& paths);

private:
    void searchFolder(const QString& folder, PathList& pictures);
    void report(const QString& text) const;
    void destinationFileFound(const QString& path, GatheredFiles& found) const;

    bool isPicture(const QString& path) const;

    bool m_recursive = false;
    QStringList m_extensions = allPictureExtensions();
    TextReport m_textReport;
    EntryHook m_entryHook;
    DestinationFileHandler m_destinationFileHandler;
};

} // namespace velkar
