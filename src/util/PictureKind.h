#pragma once

// The kinds of picture the program gathers and shows, told apart by the
// file's extension alone (letter case ignored): reading every file's first
// bytes would make a drop of a large folder tree read the disk once per file.

#include <QString>
#include <QStringList>

namespace velkar {

enum class PictureKind { None, Jpeg, Bmp, Png, Gif, WebP, Tiff, Heif, Avif, Raw };

// How a file takes part in a job: a picture shown from its own pixels, a
// camera's RAW file (shown through its embedded preview, and the file that
// a JPEG of the same name may be paired with), or no picture at all.
enum class PictureRole { Other, Picture, Raw };

// The kind of the file at path, by its extension; None for every other one.
PictureKind pictureKindOf(const QString& path);
// The kind an extension names, without its dot ("jpg", "CR2").
PictureKind pictureKindOfExtension(const QString& extension);
PictureRole pictureRoleOf(const QString& path);

// Every extension gathered when nothing restricts it, in upper case without
// a dot, in the order a dropped folder is searched: the JPEG and bitmap
// passes first, as ever, then the newer kinds.
const QStringList& allPictureExtensions();
// The extensions of one kind, in the same form and order.
QStringList pictureExtensionsOf(PictureKind kind);
// The kinds in the order of allPictureExtensions(), each once.
QList<PictureKind> allPictureKinds();
// The short name of a kind as file dialogs and formats call it ("PNG",
// "HEIC/HEIF", "RAW"); empty for None.
QString pictureKindName(PictureKind kind);

// The extensions a comma-separated list names ("JPG, jpeg,.bmp"): known
// ones only, each once, in the order of allPictureExtensions(). A list that
// names none of them gives every extension: a setting that gathered nothing
// at all could only be a mistake.
QStringList pictureExtensionsFromList(const QString& list);

} // namespace velkar
