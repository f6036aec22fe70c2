#pragma once

// The destination list's stored form: section [Folder] of an INI-form file,
// SendName and SendFolder as comma texts, without the cancel entry; the
// destinations' keys in a section of their own, [DestinationKeys].

#include "core/Destination.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velkar {

class JobModel;
class ProgramPaths;

// The destination file that belongs to a data file: same folder and stem,
// extension ".KVP" (an existing file whose extension differs only in letter
// case is used as it is spelled).
QString destinationFileFor(const QString& dataFile);

// Where the destination list is saved: the destination file of the job's
// data file, or the program's settings file when the job has none.
QString destinationListTarget(const JobModel& job, const ProgramPaths& paths);

// Writes SendName and SendFolder into [Folder] of the file at iniPath; other
// sections and keys stay as they are, a missing file is created. Throws IOError;
// a file that exists but cannot be read is left as it is.
void saveDestinationList(const QString& iniPath, const QStringList& names,
                         const QStringList& folders);
// The same for whole destinations, and their keys into [DestinationKeys]
// (see DestinationKeys.h), a section older versions neither read nor drop.
// The lines an older version reads come out exactly as the names-and-folders
// form writes them.
void saveDestinationList(const QString& iniPath, const QList<Destination>& destinations);

// Loads a destination file into the job: destinations replaced, [Setting] and
// [Advanced] applied as from the settings file, and the job's data file
// becomes the matching ".KVX". Returns false (and changes nothing) when no
// file exists at path. The window then rebuilds its next-destination menu and
// resets the number palette. A file that exists but cannot be read throws
// IOError and changes nothing (it would otherwise read as an empty list).
bool loadDestinationFile(JobModel& job, const QString& path);

} // namespace velkar
