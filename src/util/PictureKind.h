#pragma once

// The kinds of picture the program gathers and shows, told apart by the
// file's extension alone (letter case ignored): reading every file's first
// bytes would make a drop of a large folder tree read the disk once per file.
// Videos are gathered and sorted like pictures and shown by a poster frame.

#include <QString>
#include <QStringList>

namespace velkar {

enum class PictureKind { None, Jpeg, Bmp, Png, Gif, WebP, Tiff, Heif, Avif, Raw, Video };

// How a file takes part in a job: a picture shown from its own pixels, a
// camera's RAW file (shown through its embedded preview, and the file that
// a JPEG of the same name may be paired with), a video (shown by its poster
// frame), or no picture at all.
enum class PictureRole { Other, Picture, Raw, Video };

// The kind of the file at path, by its extension; None for every other one.
PictureKind pictureKindOf(const QString& path);
// The kind an extension names, without its dot ("jpg", "CR2").
PictureKind pictureKindOfExtension(const QString& extension);
PictureRole pictureRoleOf(const QString& path);

// Every extension gathered when nothing restricts it, in upper case without
// a dot, in the order a dropped folder is searched: the JPEG and bitmap
// passes first, as ever, then the newer kinds, the videos last.
const QStringList& allPictureExtensions();
// The extensions of one kind, in the same form and order.
QStringList pictureExtensionsOf(PictureKind kind);
// The kinds in the order of allPictureExtensions(), each once.
QList<PictureKind> allPictureKinds();
// The short name of a kind as file dialogs and formats call it ("PNG",
// "HEIC/HEIF", "RAW", "Video"); empty for None.
QString pictureKindName(PictureKind kind);

// The extensions a comma-separated list names ("JPG, jpeg,.bmp"): known
// ones only, each once, in the order of allPictureExtensions(). The word
// VideoKindsName ("VIDEO", letter case ignored) names every video extension
// at once. A list that names none of them gives every extension: a setting
// that gathered nothing at all could only be a mistake.
QStringList pictureExtensionsFromList(const QString& list);
inline constexpr const char* VideoKindsName = "VIDEO";

} // namespace velkar
