#pragma once

// The orders a job can be put in: as its files were gathered (the order
// they came in, the default), by date taken, by name, and by modification
// time. The chosen order is kept in the settings file as [Window] Order,
// where older versions, which do not know the key, leave it alone.

#include "core/JobEntry.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velkar {

enum class JobOrder { Gathered, DateTaken, Name, Modified };

// The order's name in the settings file ("Gathered", "DateTaken", "Name",
// "Modified"), and back; an unknown name reads as Gathered.
QString jobOrderKey(JobOrder order);
JobOrder jobOrderFromKey(const QString& key);

// Gathered when the file, the section or the key is missing or cannot be
// read.
JobOrder readJobOrder(const QString& settingsFile);
// Throws IOError when the file cannot be written.
void writeJobOrder(const QString& settingsFile, JobOrder order);

// Whether an order needs a time read from each file.
inline bool isTimeOrder(JobOrder order) {
    return order == JobOrder::DateTaken || order == JobOrder::Modified;
}

// The time an order by time puts an entry at, in milliseconds since the
// epoch; empty when the entry's time is not known (its file could not be
// read).
using EntryTime = std::function<std::optional<qint64>(const JobEntry&)>;

// The permutation that puts entries in order, as JobModel::reorder takes
// it: element k is the index of the entry that goes to place k.
//  - Gathered: by the entries' gather serials; equal serials keep their
//    places.
//  - Name: by folder, then by file name, in natural order (as a walk of the
//    folders lists them, see NaturalOrder).
//  - DateTaken and Modified: by time(entry); equal times in name order, and
//    entries without a time last, in name order.
QList<int> sortedOrder(const QList<JobEntry>& entries, JobOrder order, const EntryTime& time = {});

} // namespace velkar
