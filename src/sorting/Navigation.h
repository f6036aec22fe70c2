#pragma once

// What the sorting console does to the job: assign and advance, the searches
// that jump through the file list, and the regrouping of the list. The main
// window calls these and then shows the result.

#include <QString>
#include <QStringList>

namespace velkar {

class JobModel;
class StatusSink;

struct AssignResult {
    bool assigned = false; // an assignment was stored
    bool advanced = false; // the next file became current
};

// Stores the folder of destination destIndex as file i's assignment: the one
// way an assignment is made, whichever view the user made it in. False for
// a file or index outside the lists.
bool assignDestination(JobModel& job, int i, int destIndex);

// Stores the folder of destination destIndex as the current file's
// assignment and makes the next file current; on the last file the file stays
// current and the message panel says so. Nothing happens without a current
// file or with an index outside the destination list.
AssignResult assignAndAdvance(JobModel& job, int destIndex, StatusSink& status);

// The destination Enter repeats: the first destination whose folder equals
// the previous file's assignment (the cancel entry when that file is
// unassigned), -1 when no destination has that folder or there is no
// previous file.
int previousDestination(const JobModel& job);

// The destination the box shows for file i: the first destination with the
// file's folder, or -1 when the file is unassigned or no destination has it.
int shownDestination(const JobModel& job, int i);

// The first unassigned file at or after start, or -1 with the message
// "全て指定終わりました". The search never wraps.
int findNextUnassigned(const JobModel& job, int start, StatusSink& status);

// The first file after the current one (the first file when none is current)
// whose assignment equals folder exactly, letter case included; -1 with the
// message "見つかりませんでした" when there is none.
int findNextWithFolder(const JobModel& job, const QString& folder, StatusSink& status);

// Searching backwards from the last file, the first assigned file; the first
// file itself is not tested, so the result is 0 when no later file is
// assigned, and -1 only for an empty list.
int lastAssignedIndex(const JobModel& job);

// Stable partition: assigned files first, then unassigned ones, each group in
// its order, every file keeping its assignment. Leaves no file current.
void separateFiles(JobModel& job);

} // namespace velkar

namespace velkar {
// The destination a typed letter selects in a closed drop-down list: the next
// name after from (wrapping round) that begins with text, ignoring letter
// case; -1 when no name does.
int findDestinationByPrefix(const QStringList& names, int from, const QString& text);
} // namespace velkar
