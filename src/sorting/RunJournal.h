#pragma once

// The journal of a move, copy or undo run: one line per step, handed to the
// system as the run goes, so that a run killed at any moment can still be
// accounted for at the next start, and the last run can be undone.
//
// Text form, UTF-8, each line ended by LF, paths quoted as in the logs:
//   velkar-journal,2,<kind>,"<data file>"      the head; kind: move, copy,
//                                               undo-move or undo-copy
//   B,<index>,"<source>","<target>","<folder>" a file's operation begins
//   K,<token>                                   the run's token, in the names of
//                                               its temporary copies
//   I,<device>,<inode>                          the file that operation made is
//                                               about to take the target's name
//   T,<device>,<inode>,"<info file>"            an info file the run claimed in the
//                                               trash, before the file it is for moves
//   D                                           the operation begun last is done
//   C,<index>,"<source>","","<folder>"         a clash: the file was skipped
//   END,<done>                                  the run's bookkeeping is complete;
//                                               done: how many files it did
//   R,<number>                                  an undo took back the run's done
//                                               file of that number (0 the first)
//   UNDONE,<left>                               an undo ended; left: how many of
//                                               the run's files it can still take
// index is the file's place in the job before the run (the files that
// travel with an entry, its companions and sidecars, follow its line with
// the same index), folder its
// assignment, left empty when it is the target's own folder; a file sent to
// the trash has "<trash>" there, and its target in the trash's files/
// folder, with its info file named after it in info/. An undo's line has the file's place
// before the undo as source and the place it returns to as target; for an undone copy, the copy
// that is deleted and the original that returns to the job. Inside the quotes a quote is
// doubled, and "%", CR, LF and the other control characters are written as "%" and two hex
// digits, so that a name holding a line break keeps its line whole.
//
// A "B" line is written before its operation starts, together with the
// "D" of the file before, in one write: a file whose "B" is followed by
// another "B" failed and is unchanged; only the last "B" may be in flight,
// and whether it happened is read from the disk (RunRecovery).
//
// Version 1 journals (an older program's) have no "I" lines, no escapes,
// and "END" and "UNDONE" without their numbers; they are still read.

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "sorting/FileOps.h"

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
    int version = 2;
    RunKind kind = RunKind::Move;
    QString dataFile;                        // the job's data file at the run, "" for none
    QList<JournalEntry> done;                // in the order done
    QList<int> returned;                     // numbers in done that an undo took back, each once
    QList<JournalEntry> clashes;             // in the order met
    std::optional<JournalEntry> unfinished;  // the last "B" without its "D"
    std::optional<FileIdentity> made;        // its "I", where it made a file
    QHash<QString, FileIdentity> trashInfos; // info files claimed in the trash ("T"), by path
    QString token;                           // the run's "K", "" where it has none
    qint64 linesSize = 0;                    // bytes of complete lines
    bool ended = false;
    bool undone = false; // an undo ended on it (possibly taking back only part)

    bool isUndo() const { return kind == RunKind::UndoMove || kind == RunKind::UndoCopy; }
    bool moves() const { return kind == RunKind::Move || kind == RunKind::UndoMove; }
    // Whether each file can be told done from its "I" line: version 2 on.
    bool recordsMadeFiles() const { return version >= 2; }
    // The files of an ended run that an undo can still take back.
    int undoable() const { return !isUndo() && ended ? int(done.size() - returned.size()) : 0; }
};

// The most of a journal a start reads: a run of a hundred thousand files
// writes some twenty megabytes; more is not a journal of ours.
constexpr qint64 MaxJournalSize = qint64(512) << 20;

// The journal at path; nullopt when there is none, or when it holds no
// complete head (a run killed while creating it had done nothing). Throws
// IOError when it exists but cannot be read, is not a regular file, or is
// larger than MaxJournalSize. It is read line by line, in time linear in
// its size and in memory for what it lists: a stretch longer than any line
// of ours (a file of zeros, say) is passed over rather than held.
std::optional<Journal> readJournal(const QString& path);

// Renames the journal at path, whatever it is, out of the way (to a free
// name beside it, starting "<name>.unreadable"), so that a journal a start
// cannot read stops no start and is kept for whoever wants to look at it.
// Returns the new name; throws IOError when it cannot be renamed.
QString setJournalAside(const QString& path);

// What a start needs to know of a journal, read from its head and its last
// lines only, whatever its length.
struct JournalState {
    bool exists = false; // a journal with a complete head
    RunKind kind = RunKind::Move;
    bool ended = true; // true also when there is none
    int undoable = 0;  // files of a run an undo can still take back
};

// Throws IOError as readJournal does.
JournalState readJournalState(const QString& path);

// Whether the journal at path, if any, has ended: true when there is none.
// Throws IOError as readJournal does.
bool journalHasEnded(const QString& path);

// Writes a journal with one write() per line: what is written is in the
// system's hands at once, and a killed process loses none. Disk space is
// reserved ahead in steps, so that a full disk fails a begin(), before the
// file is touched, and never the lines after it. A journal that another
// program cuts short, removes, replaces or overwrites meanwhile (its head
// no longer reads back) fails the next line with IOError saying so.
class JournalWriter {
public:
    // Creates the journal at path, replacing any, and writes its head, with
    // the run's token where it has one. Throws IOError.
    JournalWriter(const QString& path, RunKind kind, const QString& dataFile,
                  const QString& token = QString());
    // Reopens the journal read as journal to add to it (recovery), after its
    // last complete line. Throws IOError.
    JournalWriter(const QString& path, const Journal& journal);
    // Cuts the file to the lines written.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Each adds one line. Throws IOError when it cannot be stored.
    // begin() makes room for the "I", the done() and the end() after it.
    void begin(const JournalEntry& entry);
    // Info files claimed in the trash, by path, in one write.
    void trashClaims(const QList<std::pair<QString, FileIdentity>>& infos);
    void made(const FileIdentity& identity);
    // Kept to go out with the next line: the file's operation is already
    // done, and should the process die first, the disk tells it.
    void done();
    void clash(const JournalEntry& entry);
    // Adds "END" with the number of files done, cuts the file to its lines
    // and flushes it to disk. Throws IOError.
    void end(int doneCount);

private:
    void startLine();
    void write(qint64 roomAfter);
    void reserve(qint64 needed);
    void check();
    void release();
    void startWriteBack();

    QString m_path;
    QFile m_file;
    qint64 m_reserved = 0;    // bytes the file holds, lines and room for more
    qint64 m_size = 0;        // bytes of lines in them
    qint64 m_writtenBack = 0; // bytes of lines handed to the disk ahead of the end
    bool m_doneWaiting = false;
    QByteArray m_line; // the lines being made, their memory kept
    QByteArray m_head; // as written, to be read back; empty for an older program's
};

// Adds to the ended run journal at path that an undo took back the run's
// done files of the numbers returned, and how many are left to take.
// Throws IOError.
void markJournalUndone(const QString& path, const QList<int>& returned, int left);

} // namespace velkar
