#pragma once

// Camera RAW files are shown through the JPEG preview the camera embedded in
// them: the camera's own rendering, at full size in most cameras, found by
// LibRaw without developing the RAW data. The preview is decoded like any
// JPEG picture (reduced-size decoding, fit), and turned upright by the RAW's
// own orientation: the preview itself is stored as the sensor saw it.

#include <QByteArray>
#include <QString>

#include <atomic>

namespace velkar {

struct RawPreview {
    QByteArray jpeg;     // the embedded JPEG file
    int orientation = 1; // the RAW's orientation, 1 to 8 as EXIF numbers them
};

class RawPreviewDecoder {
public:
    // The JPEG preview of the RAW file at path. Throws Error when the file
    // cannot be read as a RAW, has no JPEG preview, or announces one that
    // cannot be in the file (longer than the file, or beyond the decode
    // budget), and when cancel is set while it is read. The file is read
    // through PictureFileReader::current(), which opens regular files only.
    static RawPreview read(const QString& path, const std::atomic_bool* cancel = nullptr);

    // LibRaw's flip value (0 upright, 3 half a turn, 5 a quarter counter-
    // clockwise, 6 a quarter clockwise) as an EXIF orientation.
    static int orientationOfFlip(int flip);
};

} // namespace velkar
