/*
 * Computes how a picture is shown: its fitted size, the libjpeg eighths scale covering that size,
 * the percentage shown, the next wheel zoom, and for zoomed views the visible rectangle and the
 * wider one to decode.
 */
#include "images/PictureFit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velkar {

namespace {

// libjpeg's output side at scale eighths/8.
qint64 scaledSide(int side, int eighths) {
    // Rounds up, in 64 bits: side 1001 at 3 eighths gives (3003 + 7) / 8 = 376.
    return (qint64(side) * eighths + 7) / 8;
}

} // namespace

QSize fittedSize(const QSize& full, const QSize& area) {
    if (full.isEmpty() || area.isEmpty())
        return full;
    if (full.width() <= area.width() && full.height() <= area.height())
        return full;
    QSize fitted = full.scaled(area, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

int fitScaleEighths(const QSize& full, const QSize& fitted) {
    // A 4000 x 3000 picture fitted to 1000 x 750 fails at 1 eighth (500 x 375) and returns 2.
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (scaledSide(full.width(), eighths) >= fitted.width() &&
            scaledSide(full.height(), eighths) >= fitted.height())
            return eighths;
    }
    return 8;
}

int fitPercent(const QSize& full, const QSize& fitted) {
    if (full.width() <= 0)
        return 100;
    return int(std::lround(100.0 * fitted.width() / full.width()));
}

int nextZoom(int current, int chosenPercent, bool zoomIn) {
    // (percentage, zoom) in ascending order of percentage.
    std::vector<std::pair<int, int>> stops{{chosenPercent, 0}};
    for (int step : ZoomSteps)
        if (step != chosenPercent)
            stops.emplace_back(step, step);
    std::stable_sort(stops.begin(), stops.end());
    // A zoom equal to the chosen scale (100 % of a full-size picture) stands
    // where the chosen scale does.
    const auto here = std::find_if(stops.begin(), stops.end(), [&](const auto& stop) {
        // The chosen entry has zoom 0, so current 0 or current equal to chosenPercent both find
        // it; chosenPercent 37 orders the stops 25, 37, 50, 100, 200.
        return stop.second == current || (stop.second == 0 && current == chosenPercent);
    });
    if (here == stops.end())
        return 0; // not a step: back to the chosen scale
    if (zoomIn)
        return here + 1 == stops.end() ? current : (here + 1)->second;
    return here == stops.begin() ? current : (here - 1)->second;
}

int zoomDecodeScale(int percent) {
    return percent >= 100 ? 0 : percent >= 50 ? 1 : 2;
}

int zoomEnlargement(int percent) {
    return percent >= 200 ? 2 : 1;
}

QRect visibleRegion(const QSize& picture, const RegionFocus& focus) {
    if (picture.isEmpty() || focus.visible.isEmpty())
        return QRect();
    const QSize size = focus.visible.boundedTo(picture);
    const auto place = [](double centre, int side, int whole) {
        // Centre 0.5 of 2000 pixels with 800 shown starts at 600; the clamp keeps the view inside,
        // as size is never above whole.
        const int start = int(std::lround(centre * whole - side / 2.0));
        return std::clamp(start, 0, whole - side);
    };
    return QRect(QPoint(place(focus.centre.x(), size.width(), picture.width()),
                        place(focus.centre.y(), size.height(), picture.height())),
                 size);
}

QRect regionToDecode(const QRect& visible, const QSize& picture) {
    if (visible.isEmpty())
        return QRect();
    // The intersection keeps the margin inside the picture.
    return visible.adjusted(-RegionMargin, -RegionMargin, RegionMargin, RegionMargin) &
           QRect(QPoint(0, 0), picture);
}

} // namespace velkar
