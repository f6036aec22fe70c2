#pragma once

// The data file (".KVX"): a sorting job's file list, the destination folder
// of each file and the current file, so that a job can be resumed.
//
// Text form, UTF-8, every line (the last one too) ended by CR LF:
//   CurrentPosition=<index of the current file, -1 when none>
//   <path>                       a file without a destination, unquoted
//   "<path>","<folder>"          a file with a destination
//   "<path>","<folder>","<file>" a file with its companions (a RAW riding
//                                along with its JPEG), one quoted field
//                                each; the folder may be empty. A reader
//                                that knows two fields takes the picture
//                                and its folder and passes over the rest.
//   "<path>","<folder>",...,"<time-shift:+3600>"
//                                the correction of the picture's time
//                                taken, in seconds, as a last field; never
//                                a file (see timeShiftField).
// Inside the quoted fields a double quote is doubled. An empty job is a file
// of zero bytes, without the position line. The reader takes every line that
// holds a comma for two quoted fields, so an unassigned file whose path holds
// a comma (or begins with a double quote) is written "<path>","" and comes
// back unassigned.

#include "core/JobEntry.h"
#include "core/JobModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace velkar {

class ProgramPaths;
class StatusSink;

// What the lines of a data file hold, before missing files are dropped.
struct DataFileContent {
    QStringList files;
    QStringList assignments;       // one entry per file; empty = unassigned
    QList<QStringList> companions; // one entry per file; mostly empty
    QList<qint64> timeShifts;      // one entry per file; mostly 0
    int position = -1;             // -1 = no position, or none valid
};

// What a load leaves for the window to do.
struct DataLoadResult {
    int position = -1; // the file to go to (also the job's current index); -1 = none
    bool destinationsReplaced = false; // a destination file beside the data file was
                                       // loaded: rebuild the next-destination menu
                                       // and reset the number palette
    QString destinationFile;           // the destination file that was loaded
    int droppedFiles = 0;              // entries whose files were not found
};

// The bytes of a data file. Throws Error, writing nothing, when a path or a
// folder holds a line break: it could not be read back as one entry.
QByteArray dataFileBytes(const QStringList& files, const QStringList& assignments, int current,
                         const QList<QStringList>& companions = {},
                         const QList<qint64>& timeShifts = {});
// The same for a job's entries, and for what a data file held.
QByteArray dataFileBytes(const QList<JobEntry>& entries, int current);
QByteArray dataFileBytes(const DataFileContent& content);

// The quoted field that carries a time correction of seconds.
QByteArray timeShiftField(qint64 seconds);

// Reads the lines of a data file; the position is already checked against
// the number of entries (not less than it, negative or not an integer: -1).
DataFileContent parseDataFile(QStringView text);

// Drops, from the last to the first, every entry whose path names no file (a
// directory does not count); the position moves with its file, and to the
// file before when its own file is dropped. A companion that names no file
// is dropped from its entry.
void dropMissingFiles(DataFileContent& content);

// True when no directory and something else exists at path: one stat.
bool fileExistsAt(const QString& path);

// True when path names the default data file beside the program: only then
// is AutoSave available.
bool isDefaultDataFile(const QString& path, const ProgramPaths& paths);

// Writes the job's entries and position to path as a whole, through a
// temporary file renamed into place; on a worker, with the entries taken on
// the window thread (the list is shared, not copied). When writing fails the
// old file stays as it was, and IOError with the system's reason (or Error
// for an unwritable entry or an empty path) is thrown.
void writeDataFile(const QList<JobEntry>& entries, int current, const QString& path);

// Saving under a new name: the job's data file becomes path, and AutoSave is
// enabled exactly when path is the default data file. The window shows the
// dialog, updates its title and writes the file.
void nameDataFile(JobModel& job, const QString& path, const ProgramPaths& paths);

// What destination files leave of a job's settings, options and
// destinations, read one after the other into a job of their own that starts
// from the given settings and options: a later file replaces what an earlier
// one gave, and a section a file lacks leaves them as they were.
struct DestinationFilesRead {
    bool found = false; // at least one of the files was there
    Settings settings;
    Options options;
    QList<Destination> destinations; // with their keys, without the cancel and trash entries
    QString dataFile;                // the ".KVX" namesake of the last one found
};

// Reads the destination files in turn; touches no job. Throws IOError for a
// file that is there but cannot be read.
DestinationFilesRead readDestinationFiles(const QStringList& files, const Settings& settings,
                                          const Options& options);
// The job takes what the files left, when one was there: its settings,
// options and destinations, and the data file named after the last one.
// Returns whether one was there; touches no disk.
bool applyDestinationFiles(JobModel& job, const DestinationFilesRead& read);

// What a load found on the disk: everything the job takes from a data file
// and the destination file beside it, read and checked before the job is
// touched, so that the reading can run on a worker and the job can be left
// exactly as it was when the load fails or is cancelled.
struct DataFileRead {
    QString path;
    // Paths resolved, missing files dropped, the position moved with its
    // file or, when none was saved, the first unassigned file.
    DataFileContent content;
    int droppedFiles = 0;              // entries whose files were not found
    bool isDefault = false;            // the default data file: AutoSave is offered
    bool stopped = false;              // the reading was cancelled; nothing to take
    QString destinationFile;           // the destination file beside it; empty when none
    DestinationFilesRead destinations; // what it left
};

// The checks on the disk a load makes besides reading its two files, and the
// ways the caller follows and stops it. A test can slow the existence check
// down or count it.
struct DataFileReadControl {
    std::function<bool(const QString& path)> fileExists = fileExistsAt;
    // Asked before each listed file is checked; true ends the reading with
    // stopped set.
    std::function<bool()> stopRequested;
    // Files checked so far of those listed, now and then.
    std::function<void(qsizetype checked, qsizetype listed)> progress;
};

// The disk part of a load: reads and parses the data file at path and the
// destination file beside it (same stem, extension ".KVP" in any letter
// case), whose [Setting] and [Advanced] sections change a copy of settings
// and options, and checks which listed files still exist. Relative paths
// (written by hand) are taken relative to the data file's folder. Touches no
// job: it runs on a worker.
//
// Only a regular file is read as a data file: a FIFO or a device would block
// the reader for good, or never end. When the data file, or the destination
// file beside it, cannot be read, IOError is thrown. When the file names
// files but none of them exists (their drive is not mounted, say), Error is
// thrown, naming the folder of the first.
DataFileRead readDataFile(const QString& path, const ProgramPaths& paths, const Settings& settings,
                          const Options& options, const DataFileReadControl& control = {});

// The window's part of a load: the job takes what readDataFile found. The
// destinations are replaced when a destination file was read; the job's data
// file becomes the one read, whatever name the destination file gave, and
// AutoSave is enabled exactly when it is the default data file. Touches no
// disk. A read that was stopped changes nothing.
DataLoadResult applyDataFile(JobModel& job, DataFileRead read);

// Both parts at once, for a caller that waits anyway: the message panel shows
// "データ読み込み中" meanwhile and is cleared at the end, also on failure, and
// the job stays as it was when the load fails. The window shows the number
// of dropped files afterwards.
DataLoadResult loadDataFile(JobModel& job, const QString& path, const ProgramPaths& paths,
                            StatusSink& status);

} // namespace velkar
