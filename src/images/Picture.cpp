#include "images/Picture.h"

#include "images/DecodeLimits.h"
#include "images/ExifOrientation.h"
#include "images/HeifDecoder.h"
#include "images/JpegProgress.h"
#include "images/PictureFileReader.h"
#include "images/PictureFit.h"
#include "images/QtImageDecoder.h"
#include "images/RawPreviewDecoder.h"
#include "util/Errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>

namespace velkar {

namespace {

// No JPEG file this size holds a picture within MaxPicturePixels; refusing
// it early keeps a huge file from being read into memory.
constexpr qint64 MaxJpegFileBytes = qint64(1) << 30;
// The data of an encoded picture is held until it is decoded, and a file
// larger than its decoded rows may take holds no picture the program shows.
constexpr qint64 MaxEncodedFileBytes = MaxDecodedPictureBytes;

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::Picture", text);
}

QImage whiteImage(const QSize& size) {
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The format name Qt's readers know an encoded kind by.
QByteArray qtFormatOf(PictureKind kind) {
    switch (kind) {
    case PictureKind::Png:
        return QByteArrayLiteral("png");
    case PictureKind::Gif:
        return QByteArrayLiteral("gif");
    case PictureKind::WebP:
        return QByteArrayLiteral("webp");
    case PictureKind::Tiff:
        return QByteArrayLiteral("tiff");
    default:
        return QByteArray();
    }
}

bool isHeifKind(PictureKind kind) {
    return kind == PictureKind::Heif || kind == PictureKind::Avif;
}

} // namespace

bool Picture::decodesOnDemand(const QString& path) {
    const PictureKind kind = pictureKindOf(path);
    return kind != PictureKind::None && kind != PictureKind::Bmp;
}

bool Picture::decodesOnEveryCore(const QString& path) {
    return isHeifKind(pictureKindOf(path));
}

Picture Picture::load(const QString& path, const std::atomic_bool* cancel) {
    Picture picture;
    const PictureKind kind = pictureKindOf(path);
    picture.m_fileKind = kind;
    if (kind == PictureKind::Jpeg || kind == PictureKind::Raw) {
        QByteArray data;
        int orientation = 1;
        if (kind == PictureKind::Raw) {
            RawPreview preview = RawPreviewDecoder::read(path, cancel);
            data = std::move(preview.jpeg);
            orientation = preview.orientation;
        } else {
            data = readPictureFile(path, MaxJpegFileBytes, cancel);
            orientation = exifOrientation(data);
        }
        JpegHeader header;
        const JpegResult result = JpegDecoder::readHeader(data, JpegSettings(), &header);
        if (!result.ok)
            throw Error(tr("%1: JPEG error #%2").arg(path).arg(result.messageCode));
        picture.m_kind = Kind::Jpeg;
        picture.m_orientation = orientation;
        picture.m_data = std::move(data);
        picture.m_size = orientedSize(header.outputSize, picture.m_orientation);
        picture.m_fullSize = orientedSize(header.imageSize, picture.m_orientation);
        return picture;
    }
    if (kind == PictureKind::Video) {
        picture.m_poster = VideoPoster::read(path, cancel);
        picture.m_kind = Kind::Video;
        picture.m_videoPath = path;
        picture.m_videoFacts = picture.m_poster->facts();
        picture.m_fullSize = picture.m_videoFacts.size;
        picture.m_size = picture.m_fullSize;
        return picture;
    }
    if (kind != PictureKind::None && kind != PictureKind::Bmp) {
        QByteArray data = readPictureFile(path, MaxEncodedFileBytes, cancel);
        try {
            picture.m_fullSize = isHeifKind(kind)
                                     ? HeifDecoder::readSize(data)
                                     : QtImageDecoder::readSize(data, qtFormatOf(kind));
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1: %2").arg(path, e.message()));
        }
        picture.m_kind = Kind::Encoded;
        picture.m_data = std::move(data);
        picture.m_size = picture.m_fullSize;
        return picture;
    }

    // Read here, bounded, so that one that cannot be opened is reported with
    // the system's reason rather than read by the image plug-in as an empty
    // device, and the plug-in never reads past the bound.
    QByteArray data = readPictureFile(path, MaxEncodedFileBytes, cancel);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > MaxPicturePixels)
        throw Error(tr("%1: picture too large").arg(path));
    QImage image;
    if (!reader.read(&image))
        throw Error(QStringLiteral("%1: %2").arg(path, reader.errorString()));
    picture.m_kind = Kind::Bitmap;
    picture.m_size = image.size();
    picture.m_fullSize = image.size();
    picture.m_source = image;
    picture.m_image = std::move(image);
    return picture;
}

void Picture::clearToBlank() {
    if (m_kind != Kind::Bitmap)
        m_size = QSize(0, 0);
    m_kind = Kind::Bitmap;
    m_image = whiteImage(m_size);
    m_source = m_image;
    m_fullSize = m_size;
    m_fitArea = QSize();
    m_region = QRect();
    m_fileKind = PictureKind::None;
    m_data = QByteArray();
    m_settings = JpegSettings();
    m_orientation = 1;
    m_decoded = false;
    m_videoPath.clear();
    m_poster.reset();
    m_videoFacts = VideoFacts();
}

void Picture::setJpegSettings(const JpegSettings& settings) {
    if (m_kind == Kind::Encoded || m_kind == Kind::Video) {
        if (settings.scale == m_settings.scale && settings.grayScale == m_settings.grayScale) {
            m_settings = settings;
            return;
        }
        m_settings = settings;
        m_decoded = false;
        m_image = QImage();
        m_source = QImage();
        if (!isFitted())
            m_size = reducedSize(m_fullSize, m_settings.scale);
        return;
    }
    if (m_kind != Kind::Jpeg || settings == m_settings)
        return;
    m_settings = settings;
    m_decoded = false;
    m_image = QImage();
    m_source = QImage();
    m_region = QRect();
    JpegHeader header;
    // The header was read once already; reading it again with the new scale
    // gives the size exactly as libjpeg will decode it.
    if (JpegDecoder::readHeader(m_data, m_settings, &header).ok)
        m_size = orientedSize(header.outputSize, m_orientation);
}

JpegResult Picture::decode(JpegProgress& progress) {
    if (!needsDecoding())
        return {};
    m_decoded = true;
    bool ended = false;
    // The ending report must come whatever happens, so that the window
    // leaves its loading state.
    auto endAnyway = qScopeGuard([&] {
        if (!ended) {
            try {
                progress.end(false);
            } catch (...) {
            }
        }
    });
    progress.start();
    if (m_kind == Kind::Video) {
        const JpegResult result = decodeVideo(progress);
        ended = true;
        progress.end(result.ok);
        return result;
    }
    if (m_kind == Kind::Encoded) {
        // Neither Qt's readers nor libheif can be stopped halfway: a picture
        // nobody waits for any more is dropped before it starts.
        JpegResult result{false, AbandonedMessageCode};
        if (!progress.cancelled()) {
            QString error;
            m_source = decodeEncoded(&error);
            result = m_source.isNull() ? JpegResult{false, 0} : JpegResult{};
        }
        m_image = shownImage();
        ended = true;
        progress.end(result.ok);
        return result;
    }
    QImage decoded;
    // The region is asked of libjpeg in the picture as stored.
    const QRect stored =
        m_region.isValid()
            ? storedRegion(m_region, orientedSize(m_size, m_orientation), m_orientation)
            : QRect();
    const JpegResult result =
        JpegDecoder::decodeRegion(m_data, m_settings, stored, &progress, &decoded);
    // A decoding refused before any row was made (a picture over the
    // limits) leaves no image: white rows at its size could cost what the
    // refusal saved, and the picture area paints white where it has none.
    m_source = orientedImage(decoded, m_orientation);
    // A region is drawn again at every scroll and at every key that brings
    // its prefetched picture: converted here, on the worker, to the pixels
    // of the window's backing store, the paint is a plain copy (a third
    // more bytes for a part the size of the window).
    if (m_region.isValid() && !m_source.isNull())
        m_source = m_source.convertToFormat(QImage::Format_RGB32);
    m_image = shownImage();
    // So is a fitted picture's reduction, made here on the worker: the
    // window thread then never converts a whole picture while it paints.
    if (isFitted() && m_image.cacheKey() != m_source.cacheKey() && !m_image.isNull())
        m_image = m_image.convertToFormat(QImage::Format_RGB32);
    ended = true;
    progress.end(result.ok);
    return result;
}

void Picture::setFitArea(const QSize& area) {
    if (m_kind == Kind::None || m_fullSize.isEmpty())
        return;
    m_fitArea = area;
    m_size = fittedSize(m_fullSize, area);
    if (m_region.isValid()) {
        m_region = QRect();
        m_decoded = false;
    }
    if (m_kind == Kind::Jpeg || m_kind == Kind::Encoded || m_kind == Kind::Video) {
        const bool covers =
            m_decoded && m_source.width() >= m_size.width() && m_source.height() >= m_size.height();
        if (!covers) {
            // Decoded anew, at the smallest scale that still covers the area
            // (an encoded picture at the fitted size itself).
            if (m_kind == Kind::Jpeg)
                m_settings.scaleEighths = quint8(fitScaleEighths(m_fullSize, m_size));
            m_decoded = false;
            m_source = QImage();
            m_image = QImage();
            return;
        }
    }
    m_image = shownImage();
}

void Picture::setRegion(const QRect& region) {
    if (m_kind != Kind::Jpeg || isFitted())
        return;
    const QRect clipped = region & QRect(QPoint(0, 0), m_size);
    if (clipped.isEmpty() || shows(clipped))
        return;
    m_region = clipped;
    m_decoded = false;
    m_source = QImage();
    m_image = QImage();
}

int Picture::fitPercent() const {
    return velkar::fitPercent(m_fullSize, m_size);
}

QImage Picture::decodeEncoded(QString* error) const {
    QImage decoded;
    const bool ok = isHeifKind(m_fileKind) ? HeifDecoder::decode(m_data, m_size, &decoded, error)
                                           : QtImageDecoder::decode(m_data, qtFormatOf(m_fileKind),
                                                                    m_size, &decoded, error);
    if (!ok)
        return QImage();
    if (m_settings.grayScale)
        decoded = decoded.convertToFormat(QImage::Format_Grayscale8);
    return decoded;
}

JpegResult Picture::decodeVideo(JpegProgress& progress) {
    // A poster read at load is converted and let go: a clip's frame in the
    // decoder's format takes more than the fitted picture made of it, and
    // the picture is kept in the cache. Wanted again at another size, the
    // poster is read again.
    JpegResult result{false, AbandonedMessageCode};
    if (!progress.cancelled()) {
        try {
            if (!m_poster)
                m_poster = VideoPoster::read(m_videoPath, progress.cancelFlag());
            m_source = m_poster->image(m_size);
        } catch (const Error&) {
            m_source = QImage();
        }
        m_poster.reset();
        if (m_settings.grayScale && !m_source.isNull())
            m_source = m_source.convertToFormat(QImage::Format_Grayscale8);
        result = m_source.isNull() ? JpegResult{false, 0} : JpegResult{};
    }
    m_image = m_source;
    return result;
}

QImage Picture::shownImage() const {
    if (!isFitted() || m_source.size() == m_size || m_source.isNull())
        return m_source;
    return m_source.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace velkar
