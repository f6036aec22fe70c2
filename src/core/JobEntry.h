#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace velkar {

// One file of a sorting job: the picture, the folder it is assigned to, and
// the files that travel with it (a RAW beside its JPEG, sidecars), which a
// run moves and copies under the same rules as the picture itself.
struct JobEntry {
    JobEntry() = default;
    JobEntry(QString file, QString assignment = {}, QStringList companions = {},
             qint64 timeShift = 0)
        : file(std::move(file)), assignment(std::move(assignment)),
          companions(std::move(companions)), timeShift(timeShift) {}

    QString file;
    QString assignment; // a folder path; empty while the file is unassigned
    QStringList companions;
    // Seconds added to the time the camera recorded for this picture: the
    // correction of a camera whose clock was off. 0 when none.
    qint64 timeShift = 0;
    // Where the entry came in among the job's gathers, which the order "as
    // gathered" restores; the job gives it (see JobModel). -1 for an entry
    // the job has not taken yet.
    qint64 gatherSerial = -1;

    bool isAssigned() const { return !assignment.isEmpty(); }
    // The same file with the same decisions; the gather serial is the job's
    // bookkeeping, not part of what the entry says.
    friend bool operator==(const JobEntry& a, const JobEntry& b) {
        return a.file == b.file && a.assignment == b.assignment && a.companions == b.companions &&
               a.timeShift == b.timeShift;
    }
};

} // namespace velkar
