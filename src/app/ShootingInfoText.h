#pragma once

// What the shooting information panel and the status bar say about a
// picture: its date taken (with the zone recorded and the correction in
// force), the camera and lens, the exposure, and the file itself.

#include <QList>
#include <QString>

namespace velkar {

struct JobEntry;
struct ShootingInfo;

struct ShootingInfoRow {
    QString label;
    QString value;
    bool operator==(const ShootingInfoRow&) const = default;
};

// The panel's rows for entry, whose file's information is info (nullptr
// while it is being read): a row for each thing recorded, none for what
// was not.
QList<ShootingInfoRow> shootingInfoRows(const JobEntry& entry, const ShootingInfo* info);

// The date taken as the status bar shows it, with the correction applied
// ("2024/05/03 14:07:09"); the time of a file without a date taken is
// marked as its modification time. Empty without information.
QString takenText(const JobEntry& entry, const ShootingInfo* info);

// The time the camera recorded, corrected by shift seconds, to the
// hundredth of a second where recorded and with its zone where recorded
// ("2024/05/03 14:07:09.25 +09:00").
QString recordedTimeText(const ShootingInfo& info, qint64 shift);

// The camera as a person names it: make and model, the make left out where
// the model repeats it ("Canon EOS R6", "iPhone 15 Pro" for Apple's).
QString cameraText(const ShootingInfo& info);

} // namespace velkar
