#include "sorting/ReturnedEntries.h"

#include "sorting/RawPairing.h"
#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <algorithm>

namespace velkar {

namespace {

// The name without its extension, case folded, in its folder: the name a
// RAW and its picture share.
QString pairName(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return directoryPart(path) + (dot > 0 ? name.left(dot) : name).toCaseFolded();
}

// The sorts of file that ride along with a picture: a RAW, and a Live
// Photo's movie.
enum class Follower { None, Raw, Movie };

Follower followerOf(const QString& path) {
    if (pictureRoleOf(path) == PictureRole::Raw)
        return Follower::Raw;
    return isLivePhotoMovie(path) ? Follower::Movie : Follower::None;
}

bool hasFollower(const JobEntry& entry, Follower sort) {
    return std::any_of(entry.companions.cbegin(), entry.companions.cend(),
                       [sort](const QString& c) { return followerOf(c) == sort; });
}

// Whether staying is the RAW or the movie that the picture given back left
// behind.
bool takesInAsCompanion(const JobEntry& returned, const JobEntry& staying) {
    const Follower sort = followerOf(staying.file);
    return sort != Follower::None && followerOf(returned.file) == Follower::None &&
           !hasFollower(returned, sort) && staying.assignment == returned.assignment &&
           pairName(staying.file) == pairName(returned.file);
}

} // namespace

QList<Placement> placeReturnedEntries(const QList<JobEntry>& staying,
                                      const QList<ReturnedEntry>& returned) {
    QList<Placement> placements;
    placements.reserve(staying.size() + returned.size());
    qsizetype next = 0; // the next staying entry
    for (qsizetype k = 0; k < returned.size(); ++k) {
        const qsizetype at = returned.at(k).index;
        while (placements.size() < at && next < staying.size())
            placements.append({next++, -1});
        if (next < staying.size() && takesInAsCompanion(returned.at(k).entry, staying.at(next)))
            placements.append({next++, k});
        else
            placements.append({-1, k});
    }
    while (next < staying.size())
        placements.append({next++, -1});
    return placements;
}

JobEntry placedEntry(const Placement& placement, const QList<JobEntry>& staying,
                     const QList<ReturnedEntry>& returned) {
    if (placement.returned < 0)
        return staying.at(placement.staying);
    JobEntry entry = returned.at(placement.returned).entry;
    if (placement.staying >= 0) {
        const JobEntry& follower = staying.at(placement.staying);
        entry.companions << follower.file << follower.companions;
    }
    return entry;
}

QList<ReturnedEntry> sortedByIndex(QList<ReturnedEntry> returned) {
    std::stable_sort(returned.begin(), returned.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    return returned;
}

} // namespace velkar
