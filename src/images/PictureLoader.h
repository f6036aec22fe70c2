#pragma once

// Loading the current file's picture, without a window: which scale a JPEG
// picture gets, what a failed load leaves, and the path last asked for. The
// picture area shows the result and reports it in the status line.

#include "images/Picture.h"
#include "images/PictureFileReader.h"
#include "images/PictureFit.h"
#include "images/PictureSettings.h"

#include <QString>
#include <optional>

namespace velkar {

class PictureLoader {
public:
    // Loads the picture of path:
    //  1. pictureFileName() becomes path;
    //  2. the scale is the fixed one, or with the automatic scale the one for
    //     the file's size (a missing file, or one that is not a regular
    //     file, has size 0);
    //  3. the picture is replaced only when the new one loads;
    //  4. when it does not load, for whatever reason, the picture becomes
    //     blank (Picture::clearToBlank) and false is returned;
    //  5. a JPEG picture takes the scale, speed and gray-scale settings;
    //  6. in fit mode the picture that loaded is fitted to area;
    //  7. otherwise, given a focus, a JPEG picture is to decode only the
    //     region around what an area looking there shows (regionToDecode);
    //     pictures of other kinds decode whole.
    // The file is read through PictureFileReader::current(): call it on a
    // worker. cancel, when set, stops the read (the load then fails).
    bool loadPicture(const QString& path, const PictureSettings& settings,
                     const QSize& area = QSize(),
                     const std::optional<RegionFocus>& focus = std::nullopt,
                     const std::atomic_bool* cancel = nullptr);

    // Takes a picture decoded before (kept in a cache) as the one of path,
    // loaded with settings.
    void adopt(const QString& path, const PictureSettings& settings, const Picture& picture,
               const PictureStamp& stamp = {}) {
        m_pictureFileName = path;
        m_settings = settings;
        m_picture = picture;
        m_stamp = stamp;
    }

    // Nothing shown any more, as at start; pictureFileName() is kept.
    void clear() { m_picture = Picture(); }

    // The path most recently handed to loadPicture, also when it failed.
    const QString& pictureFileName() const { return m_pictureFileName; }
    // The settings of the last loadPicture.
    const PictureSettings& settings() const { return m_settings; }
    // The size and time of the file as the last loadPicture found it (or as
    // adopt was told): what the status panel shows as the file's size.
    const PictureStamp& stamp() const { return m_stamp; }
    void setStamp(const PictureStamp& stamp) { m_stamp = stamp; }
    Picture& picture() { return m_picture; }
    const Picture& picture() const { return m_picture; }

private:
    QString m_pictureFileName;
    PictureSettings m_settings;
    PictureStamp m_stamp;
    Picture m_picture;
};

} // namespace velkar
