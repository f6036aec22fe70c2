#include "sorting/RawPairing.h"

#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

#include <array>

namespace velkar {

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

struct Shot {
    int pictures = 0;
    int raws = 0;
    qsizetype picture = -1; // index in the file list
    qsizetype raw = -1;
};

constexpr std::array<QLatin1StringView, 5> SidecarExtensions{
    QLatin1StringView("xmp"), QLatin1StringView("pp3"), QLatin1StringView("dop"),
    QLatin1StringView("aae"), QLatin1StringView("thm")};

} // namespace

QList<JobEntry> pairedEntries(const QStringList& files, bool pair) {
    QList<JobEntry> entries;
    entries.reserve(files.size());
    const auto hasRaw = [&] {
        for (const QString& file : files) {
            if (pictureRoleOf(file) == PictureRole::Raw)
                return true;
        }
        return false;
    };
    if (!pair || !hasRaw()) {
        for (const QString& file : files)
            entries.append(JobEntry{file, QString(), {}});
        return entries;
    }
    // A drop of many thousand JPEGs without a RAW costs one extension
    // look-up per file and no more; only where RAWs are is every name keyed.
    QHash<QString, Shot> shots;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        const PictureRole role = pictureRoleOf(file);
        const bool raw = role == PictureRole::Raw;
        if (!raw && !pairsWithRaw(file))
            continue;
        const QString key = rawPairKey(file);
        if (key.isEmpty())
            continue;
        Shot& shot = shots[key];
        if (raw) {
            ++shot.raws;
            shot.raw = i;
        } else {
            ++shot.pictures;
            shot.picture = i;
        }
    }
    QList<qsizetype> companionOf(files.size(), -1); // for each picture, its RAW
    QList<bool> riding(files.size(), false);        // a RAW taken by its picture
    for (const Shot& shot : std::as_const(shots)) {
        if (shot.pictures == 1 && shot.raws == 1) {
            companionOf[shot.picture] = shot.raw;
            riding[shot.raw] = true;
        }
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (riding.at(i))
            continue;
        JobEntry entry{files.at(i), QString(), {}};
        if (companionOf.at(i) >= 0)
            entry.companions.append(files.at(companionOf.at(i)));
        entries.append(std::move(entry));
    }
    return entries;
}

int joinRawsToJobEntries(JobModel& job, QList<JobEntry>& added) {
    // The lone RAWs among the added, by name; most adds have none.
    QHash<QString, qsizetype> loneRaws;
    QSet<QString> addedTwice;
    for (qsizetype i = 0; i < added.size(); ++i) {
        const JobEntry& e = added.at(i);
        if (!e.companions.isEmpty() || pictureRoleOf(e.file) != PictureRole::Raw)
            continue;
        const QString key = rawPairKey(e.file);
        if (key.isEmpty())
            continue;
        if (loneRaws.contains(key))
            addedTwice.insert(key);
        loneRaws.insert(key, i);
    }
    for (const QString& key : std::as_const(addedTwice))
        loneRaws.remove(key);
    if (loneRaws.isEmpty())
        return 0;
    // What the job holds of those names: the one picture without a RAW.
    QHash<QString, Shot> shots;
    for (int i = 0; i < job.fileCount(); ++i) {
        const JobEntry& e = job.entry(i);
        const QString key = rawPairKey(e.file);
        if (!loneRaws.contains(key))
            continue;
        Shot& shot = shots[key];
        if (pictureRoleOf(e.file) == PictureRole::Raw || !e.companions.isEmpty()) {
            ++shot.raws;
        } else if (pairsWithRaw(e.file)) {
            ++shot.pictures;
            shot.picture = i;
        }
    }
    QList<qsizetype> joined;
    for (auto it = shots.cbegin(); it != shots.cend(); ++it) {
        if (it->pictures != 1 || it->raws != 0)
            continue;
        const qsizetype raw = loneRaws.value(it.key());
        job.setCompanions(int(it->picture), {added.at(raw).file});
        joined.append(raw);
    }
    std::sort(joined.begin(), joined.end(), std::greater<>());
    for (const qsizetype raw : std::as_const(joined))
        added.removeAt(raw);
    return int(joined.size());
}

bool isSidecarName(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QStringView ext = fileName.sliced(dot + 1);
    for (const QLatin1StringView sidecar : SidecarExtensions) {
        if (ext.compare(sidecar, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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
    return sidecarName.first(qMax<qsizetype>(dot, 0)).toString().toCaseFolded();
}

} // namespace velkar
