#include "images/PictureLoader.h"

#include "images/PictureFileReader.h"

#include <exception>
#include <limits>

namespace velkar {

bool PictureLoader::loadPicture(const QString& path, const PictureSettings& settings,
                                const QSize& area, const std::optional<RegionFocus>& focus,
                                const std::atomic_bool* cancel) {
    m_pictureFileName = path;
    m_settings = settings;
    m_stamp = PictureFileReader::current().stamp(path);
    quint8 scale = settings.scale;
    if (settings.autoScale)
        scale = settings.scaleForSize(
            qint32(qBound<qint64>(0, m_stamp.size, qint64(std::numeric_limits<qint32>::max()))));

    bool loaded = true;
    try {
        m_picture = Picture::load(path, cancel);
    } catch (const std::exception&) {
        // Missing, damaged, of no known kind, or no memory: all the same to
        // the user, who is told that the file could not be read.
        m_picture.clearToBlank();
        loaded = false;
    }
    JpegSettings jpeg;
    jpeg.scale = qMin(scale, MaxJpegScale);
    jpeg.speed = settings.speed;
    jpeg.grayScale = settings.grayScale;
    m_picture.setJpegSettings(jpeg);
    if (loaded && settings.fitsToWindow())
        m_picture.setFitArea(area);
    else if (loaded && focus)
        m_picture.setRegion(
            regionToDecode(visibleRegion(m_picture.size(), *focus), m_picture.size()));
    return loaded;
}

} // namespace velkar
