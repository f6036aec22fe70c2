#pragma once

// The state of one sort: the job's entries (each file with its assignment and
// its companion files), the current file, the destination list with its
// cancel entry, the data file, and the settings and options in force.
//
// The entries are a list model, one row per file, so that any view (the file
// box, a grid of the job grouped by destination) follows the job through the
// model's signals instead of copying its lists. The main window owns one job.
//
// Invariants kept by every operation:
//  - destinations() holds at least two entries: entry 0 is the cancel entry
//    (name "取り消し", folder empty) and the last one the trash entry (name
//    "ゴミ箱", folder trashAssignment()), with the real destinations between;
//  - currentIndex() is -1 or a valid row;
//  - an assignment is a folder path or trashAssignment(); the empty string
//    means unassigned.

#include "core/Destination.h"
#include "core/JobEntry.h"
#include "util/PictureKind.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velkar {

QString cancelEntryName();
QString trashEntryName();
// The assignment of a file that goes to the desktop's trash. It can never be
// a folder: every folder the program stores is an absolute path ending in a
// separator, and '<' and '>' are not allowed in a Windows path at all. A
// data file keeps it as it is, never resolved as a relative path.
QString trashAssignment(); // "<trash>"
inline bool isTrashAssignment(const QString& assignment) {
    return assignment == trashAssignment();
}

// What the file box and the status panel add to a picture's name for the
// files that travel with it: " (+CR3)", the companions' extensions in upper
// case; empty without companions.
QString companionSuffix(const QStringList& companions);

// The scale of a settings file that names none: fit to the window (the last
// entry of the behaviour dialog's list and of the scale menu). A new user's
// first picture then shows whole, not a screen of its top-left corner.
inline constexpr quint8 DefaultJpegScale = 4;

struct Settings {
    bool asRename = true;
    quint8 jpegScale = DefaultJpegScale;
    qint32 fileBoxMaxWidth = 300;
    int destinationBoxRows = 10; // drop-down count of the destination box
    int fileCount = 10;          // drop-down count of the file box
    QString graphicViewer;
    qint32 scaleByte1 = 40960;
    qint32 scaleByte2 = 204800;
    qint32 scaleByte3 = 5242880;
    QString dataEditor;
    // The picture extensions gathering takes ([Advanced] PictureKinds),
    // upper case without a dot, in the order of the folder passes.
    QStringList pictureExtensions = allPictureExtensions();
    // A RAW beside a JPEG or HEIC of the same name rides along with it as
    // one entry ([Advanced] PairRawWithJpeg).
    bool pairRawWithJpeg = true;
};

// The options that the Advanced menu shows as check marks.
struct Options {
    bool advancedMenu = false; // the Advanced menu is shown
    bool statusBar = true;
    bool autoSave = false;
    bool recursiveSearch = false;
    bool addFile = false;
    bool jpegSpeed = false;
    bool jpegGrayScale = false;
    bool autoScale = false;
    bool numberSend = false;
};

class JobModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Qt::DisplayRole gives the file's path as the file box lists it, with
    // its companions' kinds behind it ("/photos/IMG_0001.JPG (+CR3)").
    enum Role {
        PathRole = Qt::UserRole + 1, // QString: the file's path
        AssignmentRole,              // QString: the assigned folder, empty when unassigned
        DestinationIndexRole,        // int: see destinationIndexOfFolder(); 0 when unassigned
        CompanionsRole,              // QStringList: the files that travel with this one
    };

    explicit JobModel(QObject* parent = nullptr);

    // --- the model
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // --- entries
    const QList<JobEntry>& entries() const { return m_entries; }
    const JobEntry& entry(int i) const { return m_entries.at(i); }
    int fileCount() const { return int(m_entries.size()); }
    const QString& file(int i) const { return m_entries.at(i).file; }
    const QString& assignment(int i) const { return m_entries.at(i).assignment; }
    bool isAssigned(int i) const { return m_entries.at(i).isAssigned(); }
    // Copies of one column, for callers that want a plain list.
    QStringList files() const;
    QStringList assignments() const;

    int currentIndex() const { return m_current; }
    // -1 or a valid index; anything else is ignored and leaves no file current.
    void setCurrentIndex(int index);
    bool hasCurrent() const { return m_current >= 0; }
    QString currentFile() const { return hasCurrent() ? file(m_current) : QString(); }

    // The entries become exactly entries, with current as the current file
    // (checked as setCurrentIndex does). Views see a reset.
    void setEntries(QList<JobEntry> entries, int current);
    // The file list becomes exactly files, every file unassigned, none current.
    void replaceFiles(const QStringList& files);
    // The file list and assignments as a data file gives them. A surplus
    // assignment is dropped and a missing one is taken as unassigned.
    void setFiles(const QStringList& files, const QStringList& assignments, int current);
    // Appends each path unless the same file is listed already; new files
    // are unassigned. Returns how many were added. Two paths are the same
    // file when they are the same path, or when both lie in foldingFolders
    // (folders, with their trailing separator, whose file system folds
    // letter case, as a gather found them: the job never asks the disk) and
    // differ only in letter case.
    int appendFilesUnique(const QStringList& paths, const QSet<QString>& foldingFolders = {});
    // The same for whole entries with their companions: an entry whose file
    // is in the job already (as an entry or a companion) is passed over, and
    // so is a companion that is.
    int appendEntriesUnique(QList<JobEntry> entries, const QSet<QString>& foldingFolders = {});
    // Removes entry i; the current index follows its file (or becomes -1 when
    // the current file itself was removed).
    void removeFile(int i);
    // Removes the entries at rows (any order; repeats and rows outside the
    // list are passed over), each run of neighbouring rows in one step, so
    // that a run taking ten thousand files out tells the views once, not ten
    // thousand times. The current index follows its file as with removeFile.
    void removeFiles(QList<int> rows);
    // Reorders the entries: order[k] is the old index of the entry that goes
    // to place k. An order that is not a permutation of all rows is ignored.
    // The current file stays current at its new place.
    void reorder(const QList<int>& order);

    void setAssignment(int i, const QString& folder);
    void setCompanions(int i, const QStringList& companions);
    // The correction of the time taken of entry i (JobEntry::timeShift).
    void setTimeShift(int i, qint64 seconds);
    // Index of the first unassigned file at or after start, or -1.
    int findNextUnassigned(int start) const;

    // --- destinations (entry 0 is the cancel entry, the last the trash entry)
    const QList<Destination>& destinations() const { return m_destinations; }
    const Destination& destination(int k) const { return m_destinations.at(k); }
    int destinationCount() const { return int(m_destinations.size()); }
    int trashIndex() const { return destinationCount() - 1; }
    // Names and folders of every entry, the cancel entry first and the trash
    // entry last.
    QStringList entryNames() const;
    QStringList entryFolders() const;
    // Names and folders of the real destinations alone: what destination and
    // settings files keep.
    QStringList destinationNames() const;
    QStringList destinationFolders() const;
    // Replaces the list with real destinations (no cancel or trash entry);
    // the cancel entry is put in front and the trash entry behind.
    void setDestinations(const QList<Destination>& destinations);
    // The same from the two lists a settings or destination file holds. When
    // a hand-edited file gives lists of different lengths, the shorter one is
    // padded with empty strings, so no name and no folder is lost (a
    // destination with no folder assigns nothing).
    void setDestinations(const QStringList& names, const QStringList& folders);
    // The first destination whose folder equals folder (as paths compare on
    // this platform), or -1 when none does. The empty folder gives the cancel
    // entry 0, trashAssignment() the trash entry.
    int destinationIndexOfFolder(const QString& folder) const;

    // --- data file
    QString dataFileName() const { return m_dataFileName; }
    void setDataFileName(const QString& path) { m_dataFileName = path; }
    bool autoSaveEnabled() const { return m_autoSaveEnabled; }
    void setAutoSaveEnabled(bool enabled) { m_autoSaveEnabled = enabled; }
    // Whether the job holds assignments that no data file has: an
    // assignment was given or taken back since the job was last saved or
    // read from its data file, and some file is assigned now. A job whose
    // files are all unassigned has nothing to lose.
    bool hasUnsavedAssignments() const;
    // The job's assignments are now what its data file holds (it was just
    // written or read).
    void markAssignmentsSaved() { m_assignmentsChanged = false; }

    // --- settings and options
    Settings settings;
    Options options;
    void setDefaults(); // settings and options to their defaults; destinations untouched

signals:
    // The destination list was replaced. Every row's DestinationIndexRole is
    // reported changed as well.
    void destinationsChanged();

private:
    bool isRow(int i) const { return i >= 0 && i < fileCount(); }
    // Removes the rows first to last, all in the list, in one step; the
    // current index follows its file.
    void removeRowRange(int first, int last);
    void emitRowChanged(int i, const QList<int>& roles);
    // Gives every entry of entries that has no gather serial one.
    void giveGatherSerials(QList<JobEntry>& entries);

    QList<JobEntry> m_entries;
    int m_current = -1;
    QList<Destination> m_destinations;
    QString m_dataFileName;
    bool m_autoSaveEnabled = false;
    bool m_assignmentsChanged = false; // since the last save or read of the data file
    qint64 m_nextGatherSerial = 0;
};

} // namespace velkar
