#pragma once

// The journal of a move, copy or undo run: one line per step, handed to the
// system as the run goes, so that a run killed at any moment can still be
// accounted for at the next start, and the last run can be undone.
//
// Text form, UTF-8, each line ended by LF, paths quoted as in the logs:
//   velkar-journal,1,<kind>,"<data file>"      the head; kind: move, copy,
//                                               undo-move or undo-copy
//   B,<index>,"<source>","<target>","<folder>" a file's operation begins
//   D                                           the operation begun last is done
//   C,<index>,"<source>","","<folder>"         a clash: the file was skipped
//   END                                         the run's bookkeeping is complete
//   UNDONE                                      the run has been undone
// index is the file's place in the job before the run, folder its
// assignment, left empty when it is the target's own folder. An undo's line has the file's place
// before the undo as source and the place it returns to as target; for an undone copy, the copy
// that is deleted and the original that returns to the job.
//
// A "B" line is written before its operation starts, together with the
// "D" of the file before, in one write: a file whose "B" is followed by
// another "B" failed and is unchanged; only the last "B" may be in flight.

#include <QFile>
#include <QList>
#include <QString>
#include <optional>

namespace velkar {

enum class RunKind { Move, Copy, UndoMove, UndoCopy };

struct JournalEntry {
    int index = -1;
    QString source;
    QString target;
    QString folder;

    bool operator==(const JournalEntry&) const = default;
};

struct Journal {
    RunKind kind = RunKind::Move;
    QString dataFile;                       // the job's data file at the run, "" for none
    QList<JournalEntry> done;               // in the order done
    QList<JournalEntry> clashes;            // in the order met
    std::optional<JournalEntry> unfinished; // the last "B" without its "D"
    QStringList targetFolders;              // folders of every target begun, each once
    bool ended = false;
    bool undone = false;

    bool isUndo() const { return kind == RunKind::UndoMove || kind == RunKind::UndoCopy; }
    bool moves() const { return kind == RunKind::Move || kind == RunKind::UndoMove; }
};

// The journal at path; nullopt when there is none, or when it holds no
// complete head (a run killed while creating it had done nothing). Throws
// IOError when it exists but cannot be read.
std::optional<Journal> readJournal(const QString& path);

// Whether the journal at path, if any, ends in "END" or "UNDONE": true when
// there is none. Reads only the end of the file, so that a start after a
// run of many files need not read the whole journal to find it complete.
bool journalHasEnded(const QString& path);

// Writes a journal. The file is mapped into memory, shared with the
// system: a line stored there is in the system's hands at once, and a
// killed process loses none, as with a write() per line, but without the
// system call. A move of many files on one disk renames each in a few
// microseconds, and a write per rename cost about a tenth on top, more
// than the 1.3x bound of a move run against a plain rename loop allowed.
// The file grows in steps whose disk space is allocated beforehand, so a
// full disk is an error at a step, never a fault in a store.
class JournalWriter {
public:
    // Creates the journal at path, replacing any, and writes its head.
    // Throws IOError.
    JournalWriter(const QString& path, RunKind kind, const QString& dataFile);
    // Reopens an existing journal to add to it (recovery), after its last
    // complete line. Throws IOError.
    explicit JournalWriter(const QString& path);
    // Cuts the file to the lines written.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Each adds one line. Throws IOError when the journal cannot grow.
    // begin() makes room for the done() after it as well, so that a file
    // whose operation has begun can always be marked done: done() after
    // begin() never throws.
    void begin(const JournalEntry& entry);
    void done();
    void clash(const JournalEntry& entry);
    // Adds "END", cuts the file to its lines and flushes it to disk.
    // Throws IOError.
    void end();

private:
    void append(const QByteArray& lines, qint64 roomAfter = 0);
    void grow(qint64 needed);
    void release();

    QFile m_file;
    uchar* m_map = nullptr;
    qint64 m_capacity = 0; // bytes mapped
    qint64 m_size = 0;     // bytes of lines in them
    QByteArray m_line;     // the line being made, its memory kept
};

// Adds "UNDONE" to the journal at path. Throws IOError.
void markJournalUndone(const QString& path);

} // namespace velkar
