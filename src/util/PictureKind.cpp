/*
 * Maps file extensions to picture kinds and roles through one fixed table, whose order sets the
 * order of every extension and kind list built here. Lookups compare without regard to letter case
 * by scanning the table. pictureExtensionsFromList normalises the user's items, expands the video
 * word, and keeps only known extensions in table order. When that leaves nothing, it returns the
 * full list.
 */
#include "util/PictureKind.h"

#include "util/PathRules.h"

#include <array>

namespace velkar {

namespace {

// One table row: an upper-case extension without its dot, and the kind it names.
struct ExtensionKind {
    const char* extension;
    PictureKind kind;
};

// The gathering order: the three old passes keep their places.
constexpr std::array<ExtensionKind, 31> Extensions{{
    {"JPG", PictureKind::Jpeg},   {"JPEG", PictureKind::Jpeg}, {"BMP", PictureKind::Bmp},
    {"PNG", PictureKind::Png},    {"GIF", PictureKind::Gif},   {"WEBP", PictureKind::WebP},
    {"TIF", PictureKind::Tiff},   {"TIFF", PictureKind::Tiff}, {"HEIC", PictureKind::Heif},
    {"HEIF", PictureKind::Heif},  {"AVIF", PictureKind::Avif}, {"CR2", PictureKind::Raw},
    {"CR3", PictureKind::Raw},    {"NEF", PictureKind::Raw},   {"NRW", PictureKind::Raw},
    {"ARW", PictureKind::Raw},    {"DNG", PictureKind::Raw},   {"RAF", PictureKind::Raw},
    {"ORF", PictureKind::Raw},    {"RW2", PictureKind::Raw},   {"PEF", PictureKind::Raw},
    {"SRW", PictureKind::Raw},    {"MP4", PictureKind::Video}, {"MOV", PictureKind::Video},
    {"M4V", PictureKind::Video},  {"3GP", PictureKind::Video}, {"MTS", PictureKind::Video},
    {"M2TS", PictureKind::Video}, {"AVI", PictureKind::Video}, {"MKV", PictureKind::Video},
    {"WEBM", PictureKind::Video},
}};

// Turns a user's list item into table form: " *.jpg" becomes "*.jpg", then ".jpg", then "JPG".
// Only one leading star and one dot are removed, in that order.
QString normalisedExtension(QString item) {
    item = item.trimmed();
    if (item.startsWith(QLatin1Char('*')))
        item.remove(0, 1);
    if (item.startsWith(QLatin1Char('.')))
        item.remove(0, 1);
    return item.toUpper();
}

} // namespace

namespace {

// Checks the 31 rows one by one; the first case-insensitive match wins, and no match gives None.
PictureKind kindOfExtension(QStringView extension) {
    for (const ExtensionKind& e : Extensions)
        if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0)
            return e.kind;
    return PictureKind::None;
}

} // namespace

PictureKind pictureKindOfExtension(const QString& extension) {
    return kindOfExtension(extension);
}

// extensionOf includes the dot, so a size below 2 means there is no extension or only a bare
// trailing dot. sliced(1) drops the dot before the table lookup.
PictureKind pictureKindOf(const QString& path) {
    // Asked of every file of a gather, a hundred thousand at a time: the
    // extension is looked at where it stands, not copied.
    const QStringView extension = extensionOf(path);
    return extension.size() < 2 ? PictureKind::None : kindOfExtension(extension.sliced(1));
}

// Every kind except Raw and Video shows its own pixels, so all of them fall under default as
// Picture.
PictureRole pictureRoleOf(const QString& path) {
    switch (pictureKindOf(path)) {
    case PictureKind::None:
        return PictureRole::Other;
    case PictureKind::Raw:
        return PictureRole::Raw;
    case PictureKind::Video:
        return PictureRole::Video;
    default:
        return PictureRole::Picture;
    }
}

// Built from the table once, on first call, and shared by every later caller.
const QStringList& allPictureExtensions() {
    static const QStringList all = [] {
        QStringList list;
        for (const ExtensionKind& e : Extensions)
            list << QLatin1String(e.extension);
        return list;
    }();
    return all;
}

QStringList pictureExtensionsOf(PictureKind kind) {
    QStringList list;
    for (const ExtensionKind& e : Extensions)
        if (e.kind == kind)
            list << QLatin1String(e.extension);
    return list;
}

// Each kind is kept at its first appearance in the table, so Jpeg comes first and Video last.
QList<PictureKind> allPictureKinds() {
    QList<PictureKind> kinds;
    for (const ExtensionKind& e : Extensions)
        if (!kinds.contains(e.kind))
            kinds << e.kind;
    return kinds;
}

QString pictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::None:
        return QString();
    case PictureKind::Jpeg:
        return QStringLiteral("JPEG");
    case PictureKind::Bmp:
        return QStringLiteral("BMP");
    case PictureKind::Png:
        return QStringLiteral("PNG");
    case PictureKind::Gif:
        return QStringLiteral("GIF");
    case PictureKind::WebP:
        return QStringLiteral("WebP");
    case PictureKind::Tiff:
        return QStringLiteral("TIFF");
    case PictureKind::Heif:
        return QStringLiteral("HEIC/HEIF");
    case PictureKind::Avif:
        return QStringLiteral("AVIF");
    case PictureKind::Raw:
        return QStringLiteral("RAW");
    case PictureKind::Video:
        return QStringLiteral("Video");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// For example, "jpg, Video, xyz" gives named = JPG, VIDEO, XYZ. The result is JPG followed by the
// nine video extensions, in table order, and XYZ is dropped. Because the loop walks the table, a
// repeated name still yields its extension once. An empty list splits to one empty item, so it
// matches nothing and falls back to every extension.
QStringList pictureExtensionsFromList(const QString& list) {
    QStringList named;
    for (const QString& item : list.split(QLatin1Char(',')))
        named << normalisedExtension(item);
    const bool videos = named.contains(QLatin1String(VideoKindsName));
    QStringList chosen;
    for (const QString& ext : allPictureExtensions())
        if (named.contains(ext) || (videos && kindOfExtension(ext) == PictureKind::Video))
            chosen << ext;
    return chosen.isEmpty() ? allPictureExtensions() : chosen;
}

} // namespace velkar
