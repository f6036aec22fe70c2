#include "images/PictureFit.h"

#include <cmath>

namespace velkar {

namespace {

// libjpeg's output side at scale eighths/8.
qint64 scaledSide(int side, int eighths) {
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

} // namespace velkar
