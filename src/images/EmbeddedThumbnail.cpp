#include "images/EmbeddedThumbnail.h"

#include "images/ExifOrientation.h"
#include "images/HeifDecoder.h"
#include "images/Picture.h"
#include "images/ThumbnailMaker.h"

namespace velkar {

QImage embeddedThumbnail(const Picture& picture, const std::atomic_bool* cancel) {
    if (!picture.needsDecoding() || (cancel && *cancel))
        return {};
    QImage image;
    if (picture.isJpeg()) {
        const QImage exif = ThumbnailMaker::exifThumbnail(picture.encodedData());
        if (!exif.isNull())
            image = orientedImage(exif, picture.orientation());
    } else if (picture.fileKind() == PictureKind::Heif || picture.fileKind() == PictureKind::Avif)
        image = HeifDecoder::decodeThumbnail(picture.encodedData());
    // A cancel set during the decode drops the result.
    if (cancel && *cancel)
        return {};
    return image;
}

} // namespace velkar
