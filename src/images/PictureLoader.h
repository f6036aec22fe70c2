#pragma once

// Loading the current file's picture, without a window: which scale a JPEG
// picture gets, what a failed load leaves, and the path last asked for. The
// picture area shows the result and reports it in the status line.

#include "images/Picture.h"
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
    //     the file's size (a missing file has size 0);
    //  3. the picture is replaced only when the new one loads;
    //  4. when it does not load, for whatever reason, the picture becomes
    //     blank (Picture::clearToBlank) and false is returned;
    //  5. a JPEG picture takes the scale, speed and gray-scale settings;
    //  6. in fit mode the picture that loaded is fitted to area;
    //  7. otherwise, given a focus, a JPEG picture is to decode only the
    //     region around what an area looking there shows (regionToDecode);
    //     pictures of other kinds decode whole.
    // With the automatic scale, a file that exists but whose size cannot be
    // read throws IOError before anything else changes.
    bool loadPicture(const QString& path, const PictureSettings& settings,
                     const QSize& area = QSize(),
                     const std::optional<RegionFocus>& focus = std::nullopt);

    // Takes a picture decoded before (kept in a cache) as the one of path,
    // loaded with settings.
    void adopt(const QString& path, const PictureSettings& settings, const Picture& picture) {
        m_pictureFileName = path;
        m_settings = settings;
        m_picture = picture;
    }

    // Nothing shown any more, as at start; pictureFileName() is kept.
    void clear() { m_picture = Picture(); }

    // The path most recently handed to loadPicture, also when it failed.
    const QString& pictureFileName() const { return m_pictureFileName; }
    // The settings of the last loadPicture.
    const PictureSettings& settings() const { return m_settings; }
    Picture& picture() { return m_picture; }
    const Picture& picture() const { return m_picture; }

private:
    QString m_pictureFileName;
    PictureSettings m_settings;
    Picture m_picture;
};

} // namespace velkar
