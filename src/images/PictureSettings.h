#pragma once

// How the current picture is decoded: the JPEG scale (fixed, or chosen from
// the file size), speed over quality, and gray-scale output. Read at every
// load; a change applies from the next load on.

#include <QString>
#include <QtGlobal>

namespace velkar {

// Scale index: 0 full size, 1 half, 2 quarter, 3 eighth. libjpeg reduces by
// 2 to the power of the index inside its inverse DCT.
inline constexpr quint8 MaxJpegScale = 3;
// The scale choice beside the four fixed ones: fit to the window.
inline constexpr quint8 FitToWindowScale = 4;

struct PictureSettings {
    quint8 scale = 0;       // the fixed scale index, or FitToWindowScale
    bool autoScale = false; // choose the scale from the file size instead
    qint32 scaleByte1 = 40960;
    qint32 scaleByte2 = 204800;
    qint32 scaleByte3 = 5242880;
    bool speed = false;     // fast integer DCT and cheaper quantization
    bool grayScale = false; // gray-scale output

    // The scale index for a file of size bytes, by the three thresholds
    // compared in order; a size equal to a threshold takes the larger
    // picture. The thresholds need not ascend: the first test that holds wins.
    quint8 scaleForSize(qint32 size) const;
    // Fit to the window; the automatic scale, when on, wins over it as it
    // does over the fixed scales.
    bool fitsToWindow() const { return !autoScale && scale == FitToWindowScale; }
    bool operator==(const PictureSettings&) const = default;
};

// "Full Size", "Half Size", "1/4 Size", "1/8 Size"; empty for any other value.
QString scaleName(quint8 scale);
// The picture panel's name of a fitted picture's scale: "Fit 37%".
QString fitScaleName(int percent);
// The picture panel's name of a zoomed picture's scale: "100%".
QString zoomScaleName(int percent);

} // namespace velkar
