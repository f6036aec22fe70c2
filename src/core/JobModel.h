#pragma once

// The state of one sort: the file list with one assignment per file, the
// current file, the destination list with its cancel entry, the data file,
// and the settings and options in force. The main window owns one and mirrors
// it into its two boxes and its menu check marks.
//
// Invariants kept by every operation:
//  - entryNames() and entryFolders() have the same length; entry 0 is the
//    cancel entry (name "取り消し", folder empty);
//  - assignments() has exactly one entry per file;
//  - currentIndex() is -1 or a valid file index;
//  - an assignment is a folder path; the empty string means unassigned.

#include <QString>
#include <QStringList>

namespace velkar {

QString cancelEntryName();

struct Settings {
    bool asRename = true;
    quint8 jpegScale = 0;
    qint32 fileBoxMaxWidth = 300;
    int destinationBoxRows = 10; // drop-down count of the destination box
    int fileCount = 10;     // drop-down count of the file box
    QString graphicViewer;
    qint32 scaleByte1 = 40960;
    qint32 scaleByte2 = 204800;
    qint32 scaleByte3 = 5242880;
    QString dataEditor;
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

class JobModel {
public:
    JobModel();

    // --- file list and assignments
    const QStringList& files() const { return m_files; }
    int fileCount() const { return int(m_files.size()); }
    const QString& file(int i) const { return m_files.at(i); }
    const QStringList& assignments() const { return m_assignments; }
    const QString& assignment(int i) const { return m_assignments.at(i); }
    bool isAssigned(int i) const { return !m_assignments.at(i).isEmpty(); }

    int currentIndex() const { return m_current; }
    // -1 or a valid index; anything else is ignored and leaves no file current.
    void setCurrentIndex(int index);
    bool hasCurrent() const { return m_current >= 0; }
    QString currentFile() const { return hasCurrent() ? m_files.at(m_current) : QString(); }

    // The file list becomes exactly files, every file unassigned, none current.
    void replaceFiles(const QStringList& files);
    // The file list and assignments as a data file gives them.
    void setFiles(const QStringList& files, const QStringList& assignments, int current);
    // Appends each path unless one equal to it without regard to letter case
    // is listed already; new files are unassigned. Returns how many were added.
    int appendFilesUnique(const QStringList& paths);
    // Removes file i and its assignment; the current index follows its file
    // (or becomes -1 when the current file itself was removed).
    void removeFile(int i);
    // Reorders files and assignments together: order[k] is the old index of
    // the file that goes to place k. No file is current afterwards.
    void reorder(const QList<int>& order);

    void setAssignment(int i, const QString& folder);
    // Makes the assignment list exactly count entries long: empty entries
    // are appended, surplus entries cut from the end.
    void resizeAssignments(int count);
    // Index of the first unassigned file at or after start, or -1.
    int findNextUnassigned(int start) const;

    // --- destinations (entry 0 is the cancel entry)
    const QStringList& entryNames() const { return m_entryNames; }
    const QStringList& entryFolders() const { return m_entryFolders; }
    int destinationCount() const { return int(m_entryNames.size()); }
    // Replaces the list with real destinations (no cancel entry); the cancel
    // entry is put in front. When a hand-edited file gives lists of different
    // lengths, the shorter one is padded with empty strings, so no name and no
    // folder is lost (a destination with no folder assigns nothing).
    void setDestinations(const QStringList& names, const QStringList& folders);
    // Names and folders without the cancel entry.
    QStringList destinationNames() const { return m_entryNames.mid(1); }
    QStringList destinationFolders() const { return m_entryFolders.mid(1); }
    // The first destination whose folder equals folder (as paths compare on
    // this platform), or -1 when none does. The empty folder gives the cancel
    // entry 0.
    int destinationIndexOfFolder(const QString& folder) const;

    // --- data file
    QString dataFileName() const { return m_dataFileName; }
    void setDataFileName(const QString& path) { m_dataFileName = path; }
    bool autoSaveEnabled() const { return m_autoSaveEnabled; }
    void setAutoSaveEnabled(bool enabled) { m_autoSaveEnabled = enabled; }

    // --- settings and options
    Settings settings;
    Options options;
    void setDefaults(); // settings and options to their defaults; destinations untouched

    // Counters that change whenever the file list or the destination list
    // changes, so that a window refills its boxes only when needed.
    quint64 filesRevision() const { return m_filesRevision; }
    quint64 destinationsRevision() const { return m_destinationsRevision; }

private:
    QStringList m_files;
    QStringList m_assignments;
    int m_current = -1;
    QStringList m_entryNames;
    QStringList m_entryFolders;
    QString m_dataFileName;
    bool m_autoSaveEnabled = false;
    quint64 m_filesRevision = 0;
    quint64 m_destinationsRevision = 0;
};

} // namespace velkar
