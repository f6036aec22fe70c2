#include "images/EmbeddedThumbnail.h"

#include "images/ExifOrientation.h"
#include "images/HeifDecoder.h"
#include "images/JpegDecoder.h"
#include "images/JpegProgress.h"
#include "images/Picture.h"
#include "images/ThumbnailMaker.h"
#include "util/Clock.h"

namespace velkar {

namespace {

// Below this many pixels the picture's own decode is about as quick as an
// eighth of it: no stand-in is decoded for it.
constexpr qint64 MinPixelsForReducedDecode = qint64(4) * 1000 * 1000;

QImage jpegStandIn(const Picture& picture, const std::atomic_bool* cancel) {
    const QByteArray& data = picture.encodedData();
    const QImage exif = ThumbnailMaker::exifThumbnail(data);
    if (!exif.isNull())
        return orientedImage(exif, picture.orientation());
    const QSize full = picture.fullSize();
    if (qint64(full.width()) * full.height() < MinPixelsForReducedDecode)
        return {};
    JpegSettings settings;
    settings.speed = true;
    settings.scaleEighths = 1;
    const SteadyClock clock;
    JpegProgress progress(clock, [](ProgressStage, int) {});
    progress.setCancelFlag(cancel);
    QImage image;
    if (!JpegDecoder::decode(data, settings, &progress, &image).ok || image.isNull())
        return {};
    return orientedImage(image, picture.orientation());
}

} // namespace

QImage embeddedThumbnail(const Picture& picture, const std::atomic_bool* cancel) {
    if (!picture.needsDecoding() || (cancel && *cancel))
        return {};
    QImage image;
    if (picture.isJpeg())
        image = jpegStandIn(picture, cancel);
    else if (picture.fileKind() == PictureKind::Heif || picture.fileKind() == PictureKind::Avif)
        image = HeifDecoder::decodeThumbnail(picture.encodedData());
    if (cancel && *cancel)
        return {};
    return image;
}

} // namespace velkar
