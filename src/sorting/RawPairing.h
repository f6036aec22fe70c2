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
// Live Photos are kept whole the same way: a phone leaves IMG_0001.HEIC (or
// .JPG) and IMG_0001.MOV, the still and the few seconds of motion around it,
// and the still is the entry with the movie its companion (beside a RAW, if
// the still has one). Whether a movie is a Live Photo's cannot be told by its
// name alone: pairing reads it (see MotionProbe), on the gathering worker,
// and takes it only when it is at most MaxLivePhotoMs long and, where both
// the still and the movie carry Apple's content identifier, the two match.
// A longer movie, or one whose identifier names another still, is a video
// of its own that happens to share the name.
//
// Sidecar files (IMG_0001.xmp or IMG_0001.JPG.xmp, .pp3, .dop, .aae, .thm)
// are never entries; a run finds them beside each file it moves.

#include "core/JobEntry.h"
#include "core/JobModel.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

namespace velkar {

// The path without its extension, case folded: the files of one shot share
// it. Empty for a name without a dot, which has no partner.
QString rawPairKey(const QString& path);
// Whether the file is a picture a RAW of its name can ride along with (a
// JPEG or a HEIC/HEIF).
bool pairsWithRaw(const QString& path);

// The longest movie taken for a Live Photo's motion. A phone records about
// a second and a half on either side of the still, three seconds in all; the
// bound leaves room for the spread between phones and for the rounding of
// an edit, yet stays below the clips a person films on purpose, which would
// otherwise vanish behind a photo that merely shares their name.
inline constexpr qint64 MaxLivePhotoMs = 5000;

// What pairing reads of a file of a possible Live Photo: the movie's length
// (-1 where it cannot be told) and the content identifier of either half
// (empty where none is recorded).
struct MotionFacts {
    qint64 durationMs = -1;
    QString contentId;
};
// Reads the facts of the file at path; called on the thread that pairs, for
// the movie of a name first and for its still only when the movie has a
// content identifier. A file that cannot be read gives MotionFacts{}.
using MotionProbe = std::function<MotionFacts(const QString& path)>;

// Whether the file is a QuickTime movie (.MOV, letter case ignored), the
// kind a Live Photo's motion is stored as.
bool isLivePhotoMovie(const QString& path);
// Whether the movie read as facts can be the motion of a Live Photo whose
// still has the content identifier stillId (empty where the still has none
// or was not read).
bool isLivePhotoMotion(const MotionFacts& facts, const QString& stillId = {});

// Whether a movie among files has a still of its name among files or
// among jobFiles: whether pairing them needs the files read. Names alone,
// no disk.
bool mayHoldLivePhoto(const QStringList& files, const QStringList& jobFiles = {});

// The files of one name among a list: how many pictures a RAW can ride with
// (JPEG, HEIC/HEIF), RAWs and, where movies are asked for, QuickTime movies
// share it, and the index of the last of each.
struct ShotFiles {
    int pictures = 0;
    int raws = 0;
    int movies = 0;
    qsizetype picture = -1;
    qsizetype raw = -1;
    qsizetype movie = -1;
    // One picture and one RAW: the RAW rides along with the picture.
    bool rawRides() const { return pictures == 1 && raws == 1; }
};
// The names of files that a RAW, a picture or a movie shares, by
// rawPairKey. Files of no such kind, and empty paths (a caller's way of
// leaving a file out while keeping the indices), take no part.
QHash<QString, ShotFiles> shotsOf(const QStringList& files, bool withMovies);

// The entries for files, in their order, each unassigned; a RAW or a Live
// Photo's movie that rides along with its picture drops out of the list.
// Without a probe no movie is paired: whether it is a Live Photo's is not
// known without reading it. With pair false every file is an entry of its
// own.
QList<JobEntry> pairedEntries(const QStringList& files, bool pair, const MotionProbe& probe = {});

// Added to a job (the add mode): a RAW that stays alone among the added
// entries joins the job's entry of its picture, where that entry is the only
// picture of the name in the job and has no RAW yet, and no RAW of the name
// is an entry there; it then drops out of added. A movie alone among the
// added joins its still alike, where it is one of motionClips (the movies
// read as short enough, see FileGatherer) and its content identifier, the
// value in motionClips, matches stillIds' value for the still's path, when
// both are known. Returns how many joined.
int joinRawsToJobEntries(JobModel& job, QList<JobEntry>& added,
                         const QHash<QString, QString>& motionClips = {},
                         const QHash<QString, QString>& stillIds = {});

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
