#pragma once

// Gathering the pictures that dropped paths stand for, without a window: a
// dropped folder gives its pictures (those of its subfolders too when the
// search is recursive), a dropped picture gives itself, and the drop may
// bring destination files and a data file along.
//
// A picture is a file with one of the picture extensions (by default every
// kind the program shows, see PictureKind.h). A dropped folder gives its
// pictures of every kind in one sequence in name order (see NaturalOrder):
// its own pictures, then those of each subfolder in the same order when the
// search is recursive. Dropped names keep the order of the drop.
// The folder searches leave out a path already gathered (the same path, or
// one that differs only in letter case where the file system folds case: a
// FAT card's "A.JPG" is its "a.jpg", an ext4 folder's is another file); a
// dropped picture is taken as it is, even when a folder dropped before it
// gave the same path. A name that is not valid UTF-8 is left out and counted:
// it could be listed but never moved, since no path spelled from it as text
// reaches the file. A dropped name whose
// attributes cannot be read (deleted meanwhile) counts as a folder and gives
// nothing. Names of any other kind are passed over silently.
//
// A gather may run on a worker thread: it touches no job and no widget,
// reports through callbacks called on its own thread, and stops early when
// asked to from any thread.

#include "core/JobModel.h"
#include "sorting/RawPairing.h"

#include "util/CaseFolding.h"
#include "util/NaturalOrder.h"
#include "util/PictureKind.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace velkar {

class PathList;

struct GatheredFiles {
    // The pictures, in the order gathered.
    QStringList pictures;
    // The job's entries for them: the same files, where a RAW or a Live
    // Photo's movie rides along with its JPEG or HEIC as its companion (see
    // RawPairing.h).
    QList<JobEntry> entries;
    // For a gather whose entries join a job (see FileGatherer::setJobFiles):
    // the movies left alone that have a still of their name in the job and
    // are short enough to be a Live Photo's, each with its content
    // identifier (empty where it has none), and the content identifiers of
    // those stills, read where the movie has one. What
    // joinRawsToJobEntries needs, read here, where the disk may be read.
    QHash<QString, QString> motionClips;
    QHash<QString, QString> stillIds;
    // The destination files (".KVP") met, in the order met: each dropped
    // one, and the first that a dropped folder itself holds.
    QStringList destinationFiles;
    // A data file (".KVX") dropped alone: the drop opens it, and nothing
    // else is gathered. Dropped with other names it is passed over.
    QString dataFile;
    // The folders searched whose file system folds letter case, spelled as
    // the pictures' folder parts are: for the duplicate checks the job makes
    // on the window thread, where the disk is not asked (see
    // JobModel::appendEntriesUnique).
    QSet<QString> foldingFolders;
    // The names left out for not being valid UTF-8.
    int undecodableNames = 0;
    // The gather was asked to stop before it was through: what it holds is
    // incomplete and is to be thrown away.
    bool stopped = false;
};

class FileGatherer {
public:
    using TextReport = std::function<void(const QString& text)>;
    using DestinationFileHandler = std::function<void(const QString& path)>;

    void setRecursive(bool recursive) { m_recursive = recursive; }
    bool recursive() const { return m_recursive; }
    // The extensions gathered, upper case without a dot
    // (allPictureExtensions() unless the settings restrict it).
    void setPictureExtensions(QStringList extensions) { m_extensions = std::move(extensions); }
    const QStringList& pictureExtensions() const { return m_extensions; }
    // Whether a RAW beside its picture becomes that picture's companion
    // ([Advanced] PairRawWithJpeg); on unless set off.
    void setPairRawWithJpeg(bool pair) { m_pair = pair; }
    // How the files of a possible Live Photo are read (see RawPairing.h);
    // without a probe no movie is paired with its still.
    void setMotionProbe(MotionProbe probe) { m_motionProbe = std::move(probe); }
    // The files of the job that the gather's entries are to join (the add
    // mode): a movie left alone is read, and so is the job's still of its
    // name, so that it can join that still (GatheredFiles::motionClips).
    void setJobFiles(QStringList files) {
        m_jobFiles = std::move(files);
        m_joiningJob = true;
    }
    // How a gather learns whether a folder's file system folds letter case;
    // folderFoldsCase (the disk) unless a test sets a double.
    void setCaseFoldingProbe(CaseFolding::Probe probe) { m_foldingProbe = std::move(probe); }

    // Receives what the message panel shows while gathering runs: first
    // "ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中", then, for each dropped folder, its path followed by
    // " ﾌｫﾙﾀﾞ検索中", and in a recursive search the same after each pattern
    // of each folder searched ("/photos/trip/*.JPG ﾌｫﾙﾀﾞ検索中"). Called on
    // the gathering thread.
    void setTextReport(TextReport report) { m_textReport = std::move(report); }
    // Called with each destination file as soon as it is met, before the
    // next dropped path is looked at, on the gathering thread: a destination
    // file may carry options, which count for the paths dropped after it.
    // The handler may change the recursion for them; what it throws ends
    // the gather and leaves gather().
    void setDestinationFileHandler(DestinationFileHandler handler) {
        m_destinationFileHandler = std::move(handler);
    }

    // The paths in the order the desktop gave them.
    GatheredFiles gather(const QStringList& paths);

    // Makes a gather under way stop soon: between two dropped paths, two
    // folders of a walk, two entries of a folder or two Live Photo movies
    // read. Safe from any thread.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    // The data file that paths stand for: the only path, when it has the
    // extension ".KVX" in any letter case; empty otherwise.
    static QString loneDataFile(const QStringList& paths);

private:
    void gatherPaths(const QStringList& paths, PathList& pictures, GatheredFiles& found);
    void searchFolder(const QString& folder, PathList& pictures);
    void report(const QString& text) const;
    void destinationFileFound(const QString& path, GatheredFiles& found) const;
    void throwIfStopped() const;
    void readLoneMovies(GatheredFiles& found, const MotionProbe& probe) const;

    bool isPicture(const QString& path) const;

    bool m_recursive = false;
    bool m_pair = true;
    MotionProbe m_motionProbe;
    QStringList m_jobFiles;
    bool m_joiningJob = false;
    CaseFolding::Probe m_foldingProbe = folderFoldsCase;
    QStringList m_extensions = allPictureExtensions();
    NaturalOrder m_order;
    TextReport m_textReport;
    DestinationFileHandler m_destinationFileHandler;
    std::atomic<bool> m_stop{false};
};

// The options in force once the destination file at path is loaded over
// inForce, read without touching any job: a gather learns from it the
// recursion for the folders dropped after the file, while the job takes the
// file only when the gather is accepted. Throws IOError as
// loadDestinationFile() does for a file that is there but cannot be read.
Options optionsAfterDestinationFile(const QString& path, const Options& inForce);

} // namespace velkar
