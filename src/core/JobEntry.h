#pragma once

#include <QString>
#include <QStringList>

namespace velkar {

// One file of a sorting job: the picture, the folder it is assigned to, and
// the files that travel with it (a RAW beside its JPEG, sidecars), which a
// run moves and copies under the same rules as the picture itself.
struct JobEntry {
    QString file;
    QString assignment; // a folder path; empty while the file is unassigned
    QStringList companions;

    bool isAssigned() const { return !assignment.isEmpty(); }
    friend bool operator==(const JobEntry&, const JobEntry&) = default;
};

} // namespace velkar
