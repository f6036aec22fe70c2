#include "images/ExifOrientation.h"

#include <QTransform>
#include <memory>

#include <libexif/exif-data.h>

namespace velkar {

int exifOrientation(const QByteArray& jpegData) {
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(),
                                                                     &exif_data_unref);
    if (!exif)
        return 1;
    // Read what the file holds: no entries made up to follow the standard,
    // and the maker notes, which are never needed here, left alone.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(jpegData.constData()),
                        static_cast<unsigned int>(jpegData.size()));
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
        entry->size < 2)
        return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize orientedSize(const QSize& stored, int orientation) {
    return swapsSides(orientation) ? stored.transposed() : stored;
}

QImage orientedImage(const QImage& stored, int orientation) {
    if (stored.isNull())
        return stored;
    // Mirror first, then turn clockwise.
    bool mirrorSides = false;
    bool mirrorTopBottom = false;
    int turn = 0;
    switch (orientation) {
    case 2:
        mirrorSides = true;
        break;
    case 3:
        turn = 180;
        break;
    case 4:
        mirrorTopBottom = true;
        break;
    case 5:
        mirrorTopBottom = true;
        turn = 90;
        break;
    case 6:
        turn = 90;
        break;
    case 7:
        mirrorSides = true;
        turn = 90;
        break;
    case 8:
        turn = 270;
        break;
    default:
        return stored;
    }
    QImage image =
        (mirrorSides || mirrorTopBottom) ? stored.mirrored(mirrorSides, mirrorTopBottom) : stored;
    if (turn != 0)
        image = image.transformed(QTransform().rotate(turn));
    return image;
}

} // namespace velkar
