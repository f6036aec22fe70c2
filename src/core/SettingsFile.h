#pragma once

// Reading the settings file (and destination files, which share its form)
// into the job. Sections [Folder], [Setting] and [Advanced].

#include <QString>
#include <QStringList>

namespace velkar {

class IniFile;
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

// [Setting] BurstGap: the largest gap between two frames of a burst, in
// seconds to a tenth ("2", "0.5"); 0 turns bursts off. The behaviour dialog
// keeps it. A value that is missing, not a plain decimal number (a comma, a
// sign, a word) or above MaxBurstGapMs reads as DefaultBurstGapMs, and one
// with more decimals is rounded to the tenth the dialog shows.
inline constexpr qint64 MaxBurstGapMs = 60000;
qint64 readBurstGapMs(const IniFile& ini);
// The same from the file at path; the default when it cannot be read.
qint64 readBurstGapMs(const QString& path);
// Writes gapMs, which must be 0 to MaxBurstGapMs, as the seconds the key
// holds; the file itself is saved by the caller.
void writeBurstGapMs(IniFile& ini, qint64 gapMs);

} // namespace velkar
