#pragma once

// The colour conversions of HEIC pictures through libswscale: a decoded
// HEVC frame into the planar RGB libheif lays grids out in, and planar RGB
// into the window's pixels, reduced on the way.

#include <QImage>
#include <QSize>

struct AVFrame;
struct heif_image;

namespace velkar {

class HeifColourConversion {
public:
    // libheif 1.15 lays a grid out in planar RGB: it turns every tile into
    // RGB on its own, one pixel at a time in floating point, and that took a
    // fifth of the decode of a phone's photo. A tile whose stream states its
    // colours in full, as phones store them (full range, a BT.601 or BT.709
    // matrix), is turned into RGB here instead, which gives libheif's bytes
    // (chroma from the nearest sample, as libheif takes it) in a fraction of
    // the time; libheif then leaves it as it is. Any other stream keeps
    // libheif's own conversion, which a colour box of the file can still
    // change. Returns nullptr when the frame is not such a tile; the caller
    // owns the image and declares its colours.
    static heif_image* planarRgb(const AVFrame& frame);

    // An 8-bit picture in planar RGB, the layout libheif gives a grid, in
    // the screen's format at shownSize(its size, target): converted and
    // reduced in one pass, where libheif's interleaving and Qt's scaling
    // took two over the whole 48 MB. A null image when the picture is not
    // such a one; throws std::bad_alloc when its rows cannot be had.
    static QImage screenImage(const heif_image* decoded, const QSize& target);

    // The size a picture of size is shown at for target: target when that
    // is smaller, otherwise its own.
    static QSize shownSize(const QSize& size, const QSize& target);
};

} // namespace velkar
