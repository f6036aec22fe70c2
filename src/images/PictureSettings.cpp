/*
 * Picks the automatic JPEG scale index from the file size and gives the translated names the
 * picture panel shows for fixed, fitted and zoomed scales.
 */
#include "images/PictureSettings.h"

#include <QCoreApplication>

namespace velkar {

quint8 PictureSettings::scaleForSize(qint32 size) const {
    // With the defaults, a 100000-byte file passes the first threshold (40960) and stops at the
    // second, giving index 1.
    if (size <= scaleByte1)
        return 0;
    if (size <= scaleByte2)
        return 1;
    if (size <= scaleByte3)
        return 2;
    return 3;
}

QString scaleName(quint8 scale) {
    switch (scale) {
    case 0:
        return QCoreApplication::translate("velkar::scaleName", "Full Size");
    case 1:
        return QCoreApplication::translate("velkar::scaleName", "Half Size");
    case 2:
        return QCoreApplication::translate("velkar::scaleName", "1/4 Size");
    case 3:
        return QCoreApplication::translate("velkar::scaleName", "1/8 Size");
    default:
        return QString();
    }
}

QString fitScaleName(int percent) {
    return QCoreApplication::translate("velkar::scaleName", "Fit %1%").arg(percent);
}

QString zoomScaleName(int percent) {
    return QCoreApplication::translate("velkar::scaleName", "%1%").arg(percent);
}

} // namespace velkar
