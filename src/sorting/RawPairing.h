#pragma once

// RAW+JPEG pairs: a camera that writes both leaves IMG_0001.JPG and
// IMG_0001.CR3 side by side, and the user sorts them as one picture. A
// gathered file list becomes the job's entries here: where a folder holds
// exactly one picture that can be paired (a JPEG or a HEIC/HEIF) and exactly
// one RAW with the same name apart from the extension (letter case ignored),
// the picture is the entry and the RAW its companion. Every other file is an
// entry of its own: a RAW whose picture was not gathered, and a name with
// two RAWs or two pictures, where no one pair could be chosen.
//
// Sidecar files (IMG_0001.xmp or IMG_0001.JPG.xmp, .pp3, .dop, .aae, .thm)
// are never entries; a run finds them beside each file it moves.

#include "core/JobEntry.h"
#include "core/JobModel.h"

#include <QList>
#include <QStringList>

namespace velkar {

// The path without its extension, case folded: the files of one shot share
// it. Empty for a name without a dot, which has no partner.
QString rawPairKey(const QString& path);
// Whether the file is a picture a RAW of its name can ride along with (a
// JPEG or a HEIC/HEIF).
bool pairsWithRaw(const QString& path);

// The entries for files, in their order, each unassigned; a RAW that rides
// along with its picture drops out of the list. With pair false every file
// is an entry of its own.
QList<JobEntry> pairedEntries(const QStringList& files, bool pair);

// Added to a job (the add mode): a RAW that stays alone among the added
// entries joins the job's entry of its picture, where that entry is the only
// picture of the name in the job and has no RAW yet, and no RAW of the name
// is an entry there; it then drops out of added. Returns how many joined.
int joinRawsToJobEntries(JobModel& job, QList<JobEntry>& added);

// Whether a file of this name is a sidecar: its extension, letter case
// ignored, is one of .xmp, .pp3, .dop, .aae and .thm.
bool isSidecarName(QStringView fileName);

// The keys under which a sidecar is found for the file named fileName, case
// folded: the name without its extension (IMG_0001 for IMG_0001.xmp) and the
// whole name (IMG_0001.JPG for IMG_0001.JPG.xmp).
QStringList sidecarKeys(QStringView fileName);
// The key a sidecar file of this name is filed under: its name without the
// sidecar extension, case folded.
QString sidecarKeyOf(QStringView sidecarName);

} // namespace velkar
