#pragma once

// How far two pictures of one size are apart: the largest difference of a
// colour channel over all their pixels, for decoders compared with a
// reference within a tolerance.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace velkar::test {

inline int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace velkar::test
