#include "images/ExifOrientation.h"

#include <QTransform>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>

namespace velkar {

QByteArrayView exifBlock(const QByteArray& jpegData) {
    const auto* d = reinterpret_cast<const uchar*>(jpegData.constData());
    const qsizetype size = jpegData.size();
    if (size < 4 || d[0] != 0xff || d[1] != 0xd8)
        return {};
    // Every step moves at least four bytes on, and a length is checked
    // against what is left before it is used: a forged length ends the walk.
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xff)
            return {};
        // A marker may be preceded by any number of fill bytes.
        while (pos < size && d[pos] == 0xff)
            ++pos;
        if (pos + 3 > size)
            return {};
        const uchar marker = d[pos++];
        // The compressed picture starts, or the file ends: no EXIF before.
        if (marker == 0xda || marker == 0xd9)
            return {};
        // Markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        const qsizetype length = (qsizetype(d[pos]) << 8) | d[pos + 1];
        if (length < 2 || pos + length > size)
            return {};
        const qsizetype payload = pos + 2;
        const qsizetype payloadSize = length - 2;
        if (marker == 0xe1 && payloadSize >= 6 && std::memcmp(d + payload, "Exif\0\0", 6) == 0)
            return QByteArrayView(jpegData).sliced(payload, payloadSize);
        pos += length;
    }
    return {};
}

namespace {

using ExifPointer = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;

// The EXIF block of the file as libexif reads it; null when there is none.
ExifPointer readExif(const QByteArray& jpegData) {
    const QByteArrayView block = exifBlock(jpegData);
    if (block.isEmpty())
        return ExifPointer(nullptr, &exif_data_unref);
    ExifPointer exif(exif_data_new(), &exif_data_unref);
    if (!exif)
        return exif;
    // Read what the file holds: no entries made up to follow the standard,
    // and the maker notes, which are never needed here, left alone.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(block.data()),
                        static_cast<unsigned int>(block.size()));
    return exif;
}

} // namespace

int exifOrientation(const QByteArray& jpegData) {
    const ExifPointer exif = readExif(jpegData);
    if (!exif)
        return 1;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
        entry->size < 2)
        return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

QByteArray exifThumbnailData(const QByteArray& jpegData) {
    const ExifPointer exif = readExif(jpegData);
    if (!exif || !exif->data || exif->size == 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(exif->data), qsizetype(exif->size));
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize orientedSize(const QSize& stored, int orientation) {
    return swapsSides(orientation) ? stored.transposed() : stored;
}

namespace {

// What shows a stored picture upright: mirrored first, then turned
// clockwise.
struct Uprighting {
    bool mirrorSides = false;
    bool mirrorTopBottom = false;
    int turn = 0;
};

Uprighting uprightingOf(int orientation) {
    switch (orientation) {
    case 2:
        return {true, false, 0};
    case 3:
        return {false, false, 180};
    case 4:
        return {false, true, 0};
    case 5:
        return {false, true, 90};
    case 6:
        return {false, false, 90};
    case 7:
        return {true, false, 90};
    case 8:
        return {false, false, 270};
    default:
        return {};
    }
}

} // namespace

QImage orientedImage(const QImage& stored, int orientation) {
    if (stored.isNull())
        return stored;
    const Uprighting u = uprightingOf(orientation);
    QImage image = (u.mirrorSides || u.mirrorTopBottom)
                       ? stored.mirrored(u.mirrorSides, u.mirrorTopBottom)
                       : stored;
    if (u.turn != 0)
        image = image.transformed(QTransform().rotate(u.turn));
    return image;
}

QRect storedRegion(const QRect& upright, const QSize& stored, int orientation) {
    const Uprighting u = uprightingOf(orientation);
    const int w = stored.width();
    const int h = stored.height();
    QRect r = upright;
    // The turn undone first, in the upright picture's coordinates.
    switch (u.turn) {
    case 90: // upright is h wide
        r = QRect(r.y(), h - r.x() - r.width(), r.height(), r.width());
        break;
    case 180:
        r = QRect(w - r.x() - r.width(), h - r.y() - r.height(), r.width(), r.height());
        break;
    case 270: // upright is w high
        r = QRect(w - r.y() - r.height(), r.x(), r.height(), r.width());
        break;
    default:
        break;
    }
    if (u.mirrorSides)
        r.moveLeft(w - r.x() - r.width());
    if (u.mirrorTopBottom)
        r.moveTop(h - r.y() - r.height());
    return r;
}

} // namespace velkar
