#pragma once

// GIF files written by giflib's encoder, in the layouts Qt cannot write:
// frames placed on a larger screen, interlaced, with a transparent colour,
// with a colour table of their own; and the picture such a file shows,
// worked out here from the same description, to compare a decoder with.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

#include <gif_lib.h>

namespace velkar::test {

struct GifFrame {
    QImage indexes;          // Format_Indexed8: the colour index of each pixel
    QPoint at{0, 0};         // its place on the screen
    bool interlaced = false; // rows written in the four passes
    int transparent = -1;    // the index shown transparent, if any
    bool ownColours = false; // indexes.colorTable() as the frame's table
};

namespace gif_detail {

inline int writeBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

// A table of a power of two entries, as GIF stores them, padded with black.
inline ColorMapObject* colourMap(const QList<QRgb>& colours) {
    int count = 2;
    while (count < colours.size())
        count *= 2;
    std::vector<GifColorType> entries(size_t(count), GifColorType{0, 0, 0});
    for (int i = 0; i < colours.size(); ++i)
        entries[size_t(i)] =
            GifColorType{GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                         GifByteType(qBlue(colours[i]))};
    return GifMakeMapObject(count, entries.data());
}

} // namespace gif_detail

// A GIF of screen, with the global colour table global (none when empty),
// holding frames in order. Empty when giflib fails.
inline QByteArray gifWritten(QSize screen, const QList<QRgb>& global,
                             const QList<GifFrame>& frames) {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_detail::writeBytes, &error);
    if (!gif)
        return QByteArray();
    EGifSetGifVersion(gif, true);
    ColorMapObject* globalMap = global.isEmpty() ? nullptr : gif_detail::colourMap(global);
    bool ok = EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, globalMap) == GIF_OK;
    GifFreeMapObject(globalMap);
    for (const GifFrame& frame : frames) {
        if (!ok)
            break;
        if (frame.transparent >= 0) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.DelayTime = 10;
            control.TransparentColor = frame.transparent;
            GifByteType bytes[4];
            const size_t length = EGifGCBToExtension(&control, bytes);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), bytes) == GIF_OK;
        }
        const QImage& pixels = frame.indexes;
        ColorMapObject* own =
            frame.ownColours ? gif_detail::colourMap(pixels.colorTable()) : nullptr;
        ok = ok && EGifPutImageDesc(gif, frame.at.x(), frame.at.y(), pixels.width(),
                                    pixels.height(), frame.interlaced, own) == GIF_OK;
        GifFreeMapObject(own);
        std::vector<int> order;
        if (frame.interlaced) {
            for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = first; y < pixels.height(); y += step)
                    order.push_back(y);
        } else {
            for (int y = 0; y < pixels.height(); ++y)
                order.push_back(y);
        }
        for (const int y : order) {
            if (!ok)
                break;
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(pixels.constScanLine(y)),
                             pixels.width()) == GIF_OK;
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

// What a viewer shows of such a GIF: its first frame on a white screen,
// cut at the screen's edge, transparent pixels white, indexes past the
// frame's table black.
inline QImage gifShown(QSize screen, const QList<QRgb>& global, const GifFrame& first) {
    QImage shown(screen, QImage::Format_RGB32);
    shown.fill(Qt::white);
    const QList<QRgb> colours = first.ownColours ? first.indexes.colorTable() : global;
    const QRect on = QRect(first.at, first.indexes.size()) & shown.rect();
    for (int y = on.top(); y <= on.bottom(); ++y)
        for (int x = on.left(); x <= on.right(); ++x) {
            const int index = first.indexes.pixelIndex(x - first.at.x(), y - first.at.y());
            if (index == first.transparent)
                continue;
            shown.setPixel(x, y,
                           index < colours.size() ? colours[index] | 0xff000000u : qRgb(0, 0, 0));
        }
    return shown;
}

} // namespace velkar::test
