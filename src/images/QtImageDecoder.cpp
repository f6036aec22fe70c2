#include "images/QtImageDecoder.h"

#include "images/DecodeLimits.h"
#include "images/GifDecoder.h"
#include "images/PngDecoder.h"
#include "images/TiffDecoder.h"
#include "util/Errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>

namespace velkar {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::QtImageDecoder", text);
}

void prepare(QImageReader& reader) {
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Qt's own check of each image a plug-in allocates, in megabytes.
    reader.setAllocationLimit(int(MaxDecodedPictureBytes >> 20));
}

bool turnsSideways(QImageIOHandler::Transformations t) {
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

QSize QtImageDecoder::readSize(const QByteArray& data, const QByteArray& format) {
    if (format == "gif")
        return GifDecoder::readSize(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    prepare(reader);
    if (!reader.canRead())
        throw Error(reader.errorString());
    QSize size = reader.size();
    if (!isWithinDecodeLimits(size))
        throw Error(tr("picture too large"));
    if (turnsSideways(reader.transformation()))
        size.transpose();
    return size;
}

bool QtImageDecoder::decode(const QByteArray& data, const QByteArray& format, const QSize& target,
                            QImage* image, QString* error) {
    *image = QImage();
    if (format == "gif") {
        // Row by row into the shown size, for the same reason as PNG below.
        return GifDecoder::decode(data, target, image, error);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    prepare(reader);
    const QSize stored = reader.size();
    // The header is read again: the data may not be what readSize saw.
    if (!isWithinDecodeLimits(stored)) {
        *error = tr("picture too large");
        return false;
    }
    if (format == "png" && reader.transformation() == QImageIOHandler::TransformationNone) {
        // Row by row into the shown size: Qt's reader makes the whole
        // picture before it scales.
        return PngDecoder::decode(data, target, image, error);
    }
    if (format == "tiff") {
        // A band of rows at a time into the shown size, for the same reason.
        return TiffDecoder::decode(data, target, image, error);
    }
    reader.setAutoTransform(true);
    if (target.isValid() && !target.isEmpty()) {
        // The reader scales before it turns the picture upright.
        QSize scaled = target;
        if (turnsSideways(reader.transformation()))
            scaled.transpose();
        if (scaled != stored)
            reader.setScaledSize(scaled);
    }
    QImage read;
    if (!reader.read(&read)) {
        *error = reader.errorString();
        return false;
    }
    if (read.hasAlphaChannel()) {
        QImage opaque(read.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, read);
        *image = std::move(opaque);
    } else if (read.format() != QImage::Format_RGB32 && read.format() != QImage::Format_RGB888) {
        // Indexed and 16-bit pictures would be converted at every paint.
        *image = read.convertToFormat(QImage::Format_RGB32);
    } else {
        *image = std::move(read);
    }
    return !image->isNull();
}

} // namespace velkar
