#include "core/Bursts.h"

#include <QHash>

#include <algorithm>

namespace velkar {

namespace {

// Gives the frames at indexes (sorted by time) one burst, when there are
// two or more of them.
void makeBurst(const QList<int>& frames, int& bursts, QList<BurstPlace>& places) {
    if (frames.size() < 2)
        return;
    for (qsizetype k = 0; k < frames.size(); ++k)
        places[frames.at(k)] = BurstPlace{bursts, int(k) + 1, int(frames.size())};
    ++bursts;
}

} // namespace

QList<BurstPlace> findBursts(const QList<BurstShot>& shots, qint64 gapMs) {
    QList<BurstPlace> places(shots.size());
    if (gapMs <= 0)
        return places;
    // The shots of each camera, and of each recorded burst, in the order of
    // the shots; each group sorted by time afterwards.
    QHash<QString, QList<int>> byCamera;
    QHash<QPair<QString, QString>, QList<int>> byIdentifier;
    QList<QString> cameras;
    QList<QPair<QString, QString>> identifiers;
    for (int i = 0; i < shots.size(); ++i) {
        const BurstShot& shot = shots.at(i);
        if (!shot.taken)
            continue;
        if (!shot.burstId.isEmpty()) {
            const QPair<QString, QString> key{shot.camera, shot.burstId};
            if (!byIdentifier.contains(key))
                identifiers.append(key);
            byIdentifier[key].append(i);
        } else {
            if (!byCamera.contains(shot.camera))
                cameras.append(shot.camera);
            byCamera[shot.camera].append(i);
        }
    }
    const auto byTime = [&](int a, int b) { return *shots.at(a).taken < *shots.at(b).taken; };
    int bursts = 0;
    for (const QPair<QString, QString>& key : std::as_const(identifiers)) {
        QList<int>& frames = byIdentifier[key];
        std::stable_sort(frames.begin(), frames.end(), byTime);
        makeBurst(frames, bursts, places);
    }
    for (const QString& camera : std::as_const(cameras)) {
        QList<int>& frames = byCamera[camera];
        std::stable_sort(frames.begin(), frames.end(), byTime);
        QList<int> run;
        for (const int i : std::as_const(frames)) {
            if (!run.isEmpty() && *shots.at(i).taken - *shots.at(run.constLast()).taken > gapMs) {
                makeBurst(run, bursts, places);
                run.clear();
            }
            run.append(i);
        }
        makeBurst(run, bursts, places);
    }
    return places;
}

} // namespace velkar
