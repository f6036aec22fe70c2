#include "images/ThumbnailMaker.h"

#include "images/ExifOrientation.h"
#include "images/JpegDecoder.h"
#include "images/JpegProgress.h"
#include "images/Picture.h"
#include "util/Clock.h"
#include "util/Errors.h"

#include <memory>

namespace velkar {

namespace {

QImage fitted(const QImage& image, int edge) {
    if (image.width() <= edge && image.height() <= edge)
        return image;
    return image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage ThumbnailMaker::exifThumbnail(const QByteArray& jpegData) {
    const QByteArray thumb = exifThumbnailData(jpegData);
    QImage image;
    if (thumb.isEmpty() || !JpegDecoder::decode(thumb, JpegSettings(), nullptr, &image).ok)
        return {};
    return image;
}

int ThumbnailMaker::scaleEighthsFor(int longSide, int edge) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        // libjpeg rounds the reduced size up.
        if ((qint64(longSide) * eighths + 7) / 8 >= edge)
            return eighths;
    }
    return 8;
}

MadeThumbnail ThumbnailMaker::make(const QString& path, int edge) {
    MadeThumbnail made;
    Picture picture;
    try {
        picture = Picture::load(path);
    } catch (const Error&) {
        return made;
    }
    if (!picture.isJpeg()) {
        // PNG, HEIC and the other kinds decode through the main view's own
        // decoders, reduced for the thumbnail where the decoder can.
        if (picture.needsDecoding()) {
            picture.setFitArea(QSize(edge, edge));
            const SteadyClock clock;
            JpegProgress progress(clock, [](ProgressStage, int) {});
            picture.decode(progress);
        }
        made.image = fitted(picture.image(), edge);
        return made;
    }
    const int orientation = picture.orientation();
    const QImage exif = exifThumbnail(picture.encodedData());
    if (!exif.isNull() && qMax(exif.width(), exif.height()) >= edge) {
        made.image = fitted(orientedImage(exif, orientation), edge);
        made.fromExif = true;
        return made;
    }
    JpegHeader header;
    if (!JpegDecoder::readHeader(picture.encodedData(), JpegSettings(), &header).ok)
        return made;
    JpegSettings settings;
    settings.speed = true;
    settings.scaleEighths =
        quint8(scaleEighthsFor(qMax(header.imageSize.width(), header.imageSize.height()), edge));
    QImage image;
    // A file cut short still gives what it holds, white below: as the main
    // view shows it. Only a file that gives no rows at all has no thumbnail.
    JpegDecoder::decode(picture.encodedData(), settings, nullptr, &image);
    if (image.isNull())
        return made;
    made.image = fitted(orientedImage(image, orientation), edge);
    return made;
}

} // namespace velkar
