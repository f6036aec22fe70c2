#pragma once

// A JPEG file with a thumbnail in its EXIF block, as a camera writes it.

#include <QByteArray>

#include <cstdlib>
#include <cstring>

#include <libexif/exif-data.h>

namespace velkar::test {

// jpeg with an EXIF block that holds thumbnail as its IFD1 thumbnail, and
// the orientation tag when orientation is not 1.
inline QByteArray withExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail,
                                    int orientation = 1) {
    ExifData* exif = exif_data_new();
    if (orientation != 1) {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, exif_data_get_byte_order(exif), ExifShort(orientation));
        exif_entry_unref(entry);
    }
    exif->data = static_cast<unsigned char*>(std::malloc(size_t(thumbnail.size())));
    std::memcpy(exif->data, thumbnail.constData(), size_t(thumbnail.size()));
    exif->size = unsigned(thumbnail.size());
    unsigned char* saved = nullptr;
    unsigned int length = 0;
    exif_data_save_data(exif, &saved, &length);
    exif_data_unref(exif);
    const QByteArray payload(reinterpret_cast<const char*>(saved), int(length));
    std::free(saved);
    QByteArray app1("\xff\xe1", 2);
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xff);
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

} // namespace velkar::test
