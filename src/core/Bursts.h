#pragma once

// Bursts: the frames a camera took one right after the other. A camera's
// pictures whose times taken follow each other at most a gap apart form a
// burst, even where another camera's pictures lie between them in the job;
// where the camera recorded a burst identifier (Apple's phones do), the
// frames that share it form the burst exactly, whatever their times.
// Pictures without a date taken are never in a burst; a RAW riding along
// with its JPEG is part of its entry and counts once.

#include <QList>
#include <QString>
#include <optional>

namespace velkar {

// What finding bursts needs of one picture of the job.
struct BurstShot {
    QString camera;              // make, model and serial number as one key
    std::optional<qint64> taken; // ms since the epoch; empty: no date taken
    QString burstId;             // the camera's burst identifier, or empty
};

// Where a picture stands in its burst.
struct BurstPlace {
    int burst = -1;   // the burst's number, from 0; -1: in no burst
    int position = 0; // 1 for the burst's first frame by time
    int size = 0;     // frames in the burst
    bool inBurst() const { return burst >= 0; }
    bool operator==(const BurstPlace&) const = default;
};

// The default largest gap between two frames of a burst.
inline constexpr qint64 DefaultBurstGapMs = 2000;

// The place of each shot (same index) in its burst. A gap of 0 or less
// finds none. Frames of one burst are numbered by time taken, equal times
// in the order of shots.
QList<BurstPlace> findBursts(const QList<BurstShot>& shots, qint64 gapMs);

} // namespace velkar
