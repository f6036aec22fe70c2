/*
 * Turns gathered file lists into job entries by grouping files under a shared key, the path
 * without its extension and case folded, and counting the pictures, RAWs and movies under each
 * key. pairedEntries uses those counts to make one picture the entry and its single RAW, or its
 * single short movie, a companion that leaves the list. joinRawsToJobEntries does the same for
 * files added to an existing job: it changes the job's picture entry and removes the joined files
 * from added. The sidecar helpers key names alike but never touch the disk.
 */
#include "sorting/RawPairing.h"

#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

#include <array>

namespace velkar {

// nameAt is where the file name starts, so a dot in a folder name or at the name's first character
// gives no key. For example, "/x/IMG_1.JPG" gives "/x/img_1", while "/x.d/IMG" and "/x/.cfg" give
// an empty key.
QString rawPairKey(const QString& path) {
    const qsizetype nameAt = path.size() - fileNamePart(path).size();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameAt)
        return QString();
    return path.left(dot).toCaseFolded();
}

bool pairsWithRaw(const QString& path) {
    const PictureKind kind = pictureKindOf(path);
    return kind == PictureKind::Jpeg || kind == PictureKind::Heif;
}

namespace {

// Listed without their dot, because isSidecarName compares the text after the last dot, ignoring
// letter case.
constexpr std::array<QLatin1StringView, 5> SidecarExtensions{
    QLatin1StringView("xmp"), QLatin1StringView("pp3"), QLatin1StringView("dop"),
    QLatin1StringView("aae"), QLatin1StringView("thm")};

} // namespace

bool isLivePhotoMovie(const QString& path) {
    return upperExtension(path) == QLatin1String(".MOV");
}

bool isLivePhotoMotion(const MotionFacts& facts, const QString& stillId) {
    // A duration of -1 means unknown and is rejected like a long one, so 3000 ms passes and 6000
    // ms fails.
    if (facts.durationMs < 0 || facts.durationMs > MaxLivePhotoMs)
        return false;
    // The identifiers only veto when both are known: ids "A" and "" pass, "A" and "B" fail.
    return facts.contentId.isEmpty() || stillId.isEmpty() || facts.contentId == stillId;
}

bool mayHoldLivePhoto(const QStringList& files, const QStringList& jobFiles) {
    // The movie keys are collected first, so each later still costs one set lookup. With no movie
    // the answer is false before any still is examined.
    QSet<QString> movies;
    for (const QString& file : files) {
        if (isLivePhotoMovie(file))
            movies.insert(rawPairKey(file));
    }
    if (movies.isEmpty())
        return false;
    const auto stillOfAMovie = [&](const QString& file) {
        return pairsWithRaw(file) && movies.contains(rawPairKey(file));
    };
    return std::any_of(files.cbegin(), files.cend(), stillOfAMovie) ||
           std::any_of(jobFiles.cbegin(), jobFiles.cend(), stillOfAMovie);
}

QHash<QString, ShotFiles> shotsOf(const QStringList& files, bool withMovies) {
    QHash<QString, ShotFiles> shots;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        const bool raw = pictureRoleOf(file) == PictureRole::Raw;
        const bool movie = !raw && withMovies && isLivePhotoMovie(file);
        if (!raw && !movie && !pairsWithRaw(file))
            continue;
        const QString key = rawPairKey(file);
        if (key.isEmpty())
            continue;
        // Only the last index of each kind is kept. The counts let callers reject a name that has
        // two of a kind.
        ShotFiles& shot = shots[key];
        if (raw) {
            ++shot.raws;
            shot.raw = i;
        } else if (movie) {
            ++shot.movies;
            shot.movie = i;
        } else {
            ++shot.pictures;
            shot.picture = i;
        }
    }
    return shots;
}

QList<JobEntry> pairedEntries(const QStringList& files, bool pair, const MotionProbe& probe) {
    QList<JobEntry> entries;
    entries.reserve(files.size());
    const auto mayRide = [&](const QString& file) {
        return pictureRoleOf(file) == PictureRole::Raw || (probe && isLivePhotoMovie(file));
    };
    // With pairing off, or with nothing that could ride along, every file is an entry and no key
    // is computed.
    if (!pair || std::none_of(files.cbegin(), files.cend(), mayRide)) {
        for (const QString& file : files)
            entries.append(JobEntry{file, QString(), {}});
        return entries;
    }
    // A drop of many thousand JPEGs without a RAW or a movie costs one
    // extension look-up per file and no more; only where those are is every
    // name keyed.
    const QHash<QString, ShotFiles> shots = shotsOf(files, bool(probe));
    QList<QStringList> companionsOf(files.size()); // for each picture
    QList<bool> riding(files.size(), false);       // a file taken by its picture
    // Only a name with exactly one picture takes companions. A RAW needs exactly one RAW under the
    // name, and a movie needs exactly one movie that also passes the probe.
    for (const ShotFiles& shot : shots) {
        if (shot.pictures != 1)
            continue;
        if (shot.rawRides()) {
            companionsOf[shot.picture].append(files.at(shot.raw));
            riding[shot.raw] = true;
        }
        if (shot.movies == 1) {
            // The still is read only when the movie names a content
            // identifier to compare with: most movies are read alone.
            const MotionFacts movie = probe(files.at(shot.movie));
            const QString stillId =
                movie.contentId.isEmpty() ? QString() : probe(files.at(shot.picture)).contentId;
            if (isLivePhotoMotion(movie, stillId)) {
                companionsOf[shot.picture].append(files.at(shot.movie));
                riding[shot.movie] = true;
            }
        }
    }
    // Companions are collected at the picture's index, so the entries keep the files' order and
    // only the riding files drop out.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!riding.at(i))
            entries.append(JobEntry{files.at(i), QString(), companionsOf.at(i)});
    }
    return entries;
}

int joinRawsToJobEntries(JobModel& job, QList<JobEntry>& added,
                         const QHash<QString, QString>& motionClips,
                         const QHash<QString, QString>& stillIds) {
    // The lone RAWs and movies among the added, by name; most adds have none.
    QHash<QString, qsizetype> loneRaws, loneMovies;
    QSet<QString> rawsTwice, moviesTwice;
    // An added entry that already has companions is not lone. A key seen twice among the added
    // lone RAWs or movies goes into the "twice" set and is removed below, since no single file can
    // be chosen.
    for (qsizetype i = 0; i < added.size(); ++i) {
        const JobEntry& e = added.at(i);
        if (!e.companions.isEmpty())
            continue;
        const bool raw = pictureRoleOf(e.file) == PictureRole::Raw;
        if (!raw && !motionClips.contains(e.file))
            continue;
        const QString key = rawPairKey(e.file);
        if (key.isEmpty())
            continue;
        QHash<QString, qsizetype>& lone = raw ? loneRaws : loneMovies;
        if (lone.contains(key))
            (raw ? rawsTwice : moviesTwice).insert(key);
        lone.insert(key, i);
    }
    for (const QString& key : std::as_const(rawsTwice))
        loneRaws.remove(key);
    for (const QString& key : std::as_const(moviesTwice))
        loneMovies.remove(key);
    if (loneRaws.isEmpty() && loneMovies.isEmpty())
        return 0;
    // What the job holds of those names: its pictures, and the RAWs and
    // movies there already, as entries or as companions.
    QHash<QString, ShotFiles> shots;
    // The job's RAWs and movies are counted both as entries and as companions. A picture that
    // already has a RAW therefore refuses a second one, and so does a name whose RAW stands as its
    // own entry.
    for (int i = 0; i < job.fileCount(); ++i) {
        const JobEntry& e = job.entry(i);
        const QString key = rawPairKey(e.file);
        if (!loneRaws.contains(key) && !loneMovies.contains(key))
            continue;
        ShotFiles& shot = shots[key];
        const auto count = [&shot](const QString& file) {
            if (pictureRoleOf(file) == PictureRole::Raw)
                ++shot.raws;
            else if (isLivePhotoMovie(file))
                ++shot.movies;
        };
        count(e.file);
        for (const QString& companion : e.companions)
            count(companion);
        if (pictureRoleOf(e.file) != PictureRole::Raw && pairsWithRaw(e.file)) {
            ++shot.pictures;
            shot.picture = i;
        }
    }
    QList<qsizetype> joined;
    // Each job name is joined only where the job holds exactly one picture of it.
    for (auto it = shots.cbegin(); it != shots.cend(); ++it) {
        if (it->pictures != 1)
            continue;
        QStringList companions = job.entry(int(it->picture)).companions;
        const qsizetype raw = loneRaws.value(it.key(), -1);
        if (raw >= 0 && it->raws == 0) {
            companions.append(added.at(raw).file);
            joined.append(raw);
        }
        const qsizetype movie = loneMovies.value(it.key(), -1);
        if (movie >= 0 && it->movies == 0) {
            const QString& file = added.at(movie).file;
            const QString& still = job.entry(int(it->picture)).file;
            // The duration is passed as 0 because motionClips holds only movies already read as
            // short enough, so only the content identifiers are compared here.
            if (isLivePhotoMotion({0, motionClips.value(file)}, stillIds.value(still))) {
                companions.append(file);
                joined.append(movie);
            }
        }
        // The job is changed only when something was appended.
        if (companions.size() != job.entry(int(it->picture)).companions.size())
            job.setCompanions(int(it->picture), companions);
    }
    // Removing from the highest index down keeps the lower indices valid: for joined {2, 5}, index
    // 5 goes first, then index 2.
    std::sort(joined.begin(), joined.end(), std::greater<>());
    for (const qsizetype index : std::as_const(joined))
        added.removeAt(index);
    return int(joined.size());
}

bool isSidecarName(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, or one whose only dot is its first character, has no extension and is
    // not a sidecar.
    if (dot <= 0)
        return false;
    const QStringView ext = fileName.sliced(dot + 1);
    for (const QLatin1StringView sidecar : SidecarExtensions) {
        if (ext.compare(sidecar, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// For "IMG_0001.JPG" this gives "img_0001" and "img_0001.jpg". A name with no dot gives only the
// whole name.
QStringList sidecarKeys(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QStringList keys;
    if (dot > 0)
        keys.append(fileName.first(dot).toString().toCaseFolded());
    keys.append(fileName.toString().toCaseFolded());
    return keys;
}

QString sidecarKeyOf(QStringView sidecarName) {
    const qsizetype dot = sidecarName.lastIndexOf(QLatin1Char('.'));
    // With no dot, lastIndexOf gives -1 and qMax makes it 0, so the key is empty.
    // "IMG_0001.JPG.xmp" gives "img_0001.jpg", which matches the second key from sidecarKeys.
    return sidecarName.first(qMax<qsizetype>(dot, 0)).toString().toCaseFolded();
}

} // namespace velkar
