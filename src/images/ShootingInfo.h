#pragma once

// What a camera recorded about a photo: when it was taken, with which
// camera, and how it was exposed. Sorting by date taken needs the time; the
// adjustment of one camera's clock needs the camera; the shooting
// information shown over a picture needs the rest. A plain value, read on a
// worker by readShootingInfo() and handed to the window thread as it is.

#include <QDateTime>
#include <QSize>
#include <QString>

namespace velkar {

// Where ShootingInfo::taken came from.
enum class TakenSource {
    // EXIF DateTimeOriginal: when the shutter was pressed.
    DateTimeOriginal,
    // EXIF DateTimeDigitized, in a file without DateTimeOriginal: scanners
    // and some phones record only this one.
    DateTimeDigitized,
    // The file's modification time: the file holds no date taken (or one
    // that could not be read). A copy or an edit changes it.
    FileModified,
};

// An EXIF RATIONAL as recorded (1/250 s stays 1/250, f/2.8 stays 28/10).
// Invalid when absent or when its denominator is 0.
struct ExifRational {
    quint32 numerator = 0;
    quint32 denominator = 0;
    bool isValid() const { return denominator != 0; }
    double value() const { return isValid() ? double(numerator) / denominator : 0.0; }
    bool operator==(const ExifRational&) const = default;
};

struct ShootingInfo {
    // When the photo was taken, as the camera recorded it. With the offset
    // recorded beside it (OffsetTimeOriginal) it is a time at that offset
    // from UTC (Qt::OffsetFromUTC); without one it is the local time of the
    // place it was taken, read as this computer's local time
    // (Qt::LocalTime), which is what the camera's clock showed. The
    // milliseconds come from SubSecTimeOriginal, so that the frames of a
    // burst keep their order. For FileModified the file's time, in local
    // time. Invalid only when the file's time could not be read either.
    QDateTime taken;
    TakenSource source = TakenSource::FileModified;
    // The file's modification time and size, as the reader found them: the
    // order by modification time and the information panel use them.
    QDateTime modified;
    qint64 fileSize = -1;
    // Whether an offset from UTC was recorded with the time.
    bool hasOffset = false;
    // Whether fractions of a second were recorded with the time.
    bool hasSubSeconds = false;
    // Why the file's EXIF was not used in full, for a file whose metadata is
    // damaged (cut short, pointing past the end of the file); empty when
    // nothing was wrong. What could be read is kept.
    QString problem;

    // The camera, as far as recorded: telling two cameras of the same model
    // apart needs the serial number.
    QString make;
    QString model;
    QString serialNumber;
    QString lensModel;
    // The identifier Apple's phones give every frame of one burst (in their
    // maker note); empty where none was recorded.
    QString burstId;
    // The identifier Apple's phones give the still and the movie of one
    // Live Photo (in the still's maker note); empty where none was recorded.
    QString contentId;

    // The exposure; invalid or 0 where not recorded.
    ExifRational exposureTime; // seconds
    ExifRational fNumber;
    int iso = 0;
    ExifRational focalLength; // millimetres
    int focalLength35mm = 0;  // millimetres, the 35 mm equivalent
    int flash = -1;           // the EXIF Flash value; bit 0: the flash fired
    // The picture's size in pixels as stored (before any turn its
    // orientation asks for); empty where the metadata does not say.
    QSize pixelSize;

    bool hasExifDate() const { return source != TakenSource::FileModified; }
    // The camera as one key: make, model and serial number.
    QString cameraKey() const;
};

// An EXIF date and time ("2024:05:03 14:07:09"), with its sub-seconds
// ("25": a quarter second) and its offset ("+09:00"), either of them empty
// when not recorded. Invalid for a blank or zeroed date ("0000:00:00
// 00:00:00", which cameras without a set clock write) or one that is not a
// date. The offset is used only when it is well formed.
QDateTime exifDateTime(const QByteArray& dateTime, const QByteArray& subSeconds = {},
                       const QByteArray& offset = {});
// The milliseconds of a SubSecTime value: its digits are the fraction of the
// second ("5" is half a second, "123456" 123 ms). -1 when it holds no digit
// or anything but digits and the blanks around them.
int exifSubSecondMs(const QByteArray& subSeconds);

} // namespace velkar
