#include "sorting/ReturnedEntries.h"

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

bool hasRaw(const JobEntry& entry) {
    return std::any_of(entry.companions.cbegin(), entry.companions.cend(),
                       [](const QString& c) { return pictureRoleOf(c) == PictureRole::Raw; });
}

// Whether staying is the RAW that the picture given back left behind.
bool takesInAsCompanion(const JobEntry& returned, const JobEntry& staying) {
    return pictureRoleOf(staying.file) == PictureRole::Raw &&
           pictureRoleOf(returned.file) != PictureRole::Raw && !hasRaw(returned) &&
           staying.assignment == returned.assignment &&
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
        const JobEntry& raw = staying.at(placement.staying);
        entry.companions << raw.file << raw.companions;
    }
    return entry;
}

QList<ReturnedEntry> sortedByIndex(QList<ReturnedEntry> returned) {
    std::stable_sort(returned.begin(), returned.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    return returned;
}

} // namespace velkar
