#pragma once

// Reading the settings file (and destination files, which share its form)
// into the job. Sections [Folder], [Setting] and [Advanced].

#include <QString>
#include <QStringList>

namespace velkar {

class JobModel;

// Reads the file at path into the job:
//  - [Folder] SendName and SendFolder (found by the exact line reader) always
//    replace the destination list, with the cancel entry in front; a file
//    without them leaves only the cancel entry; a relative folder is taken
//    relative to the file's own folder; their letter keys come from
//    [DestinationKeys], or are given automatically (see DestinationKeys.h);
//  - [Setting] and [Advanced] are applied only when the file holds the
//    section (letter case ignored); a key missing from a present section
//    takes its default, an absent section leaves its values as they were;
//  - a drop-down count of 0 for the destination box becomes the number of
//    its entries (cancel entry included) plus 1.
// A missing file, or one that cannot be read, counts as empty: start-up must
// complete whatever the settings file holds, so this never throws for it.
// The window rebuilds its next-destination menu afterwards.
void loadSettings(JobModel& job, const QString& path);

// The [Advanced] Language key of the settings file at path ("ja", "en"),
// read before any window exists; empty when the file, the section or the
// key is missing or the file cannot be read.
QString readLanguageSetting(const QString& path);

} // namespace velkar
