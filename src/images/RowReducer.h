#pragma once

// Rows of 32-bit pixels, as QImage lays them out, reduced on their way from
// a decoder to the size they are shown at, so that a decoder that gives its
// rows one at a time never holds the whole picture.

#include <QSize>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace velkar {

// Where the alpha and the first colour byte of a pixel of QImage's 32-bit
// formats lie in memory: the 32-bit value 0xAARRGGBB in the machine's order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
inline constexpr int AlphaByte = 3;
inline constexpr int FirstColourByte = 0;
#else
inline constexpr int AlphaByte = 0;
inline constexpr int FirstColourByte = 1;
#endif

// A row of pixels with alpha laid on white, in place, made opaque: what
// drawing it over a white picture gives.
void layOnWhite(uchar* row, int width);

// Reduces opaque 32-bit rows, given top to bottom, to a picture of size
// target: each target pixel the average of the source pixels that fall in
// it (source pixel x, y falls in target pixel x * tw / sw, y * th / sh).
// A target row is written through rowOf once its last source row came. A
// target no larger than the source may be written over the source's own
// rows: target row t ends before source row t + 1, the first that may still
// be needed, begins.
class RowReducer {
public:
    RowReducer(QSize source, QSize target, std::function<uchar*(int)> rowOf);

    // The next source row, of source.width() pixels.
    void add(const uchar* row);

private:
    void flush();

    QSize m_source;
    QSize m_target;
    std::function<uchar*(int)> m_rowOf;
    std::vector<int> m_columnOf;
    std::vector<quint32> m_columns; // source columns in each target column
    std::vector<quint64> m_sums;    // three colours a target pixel
    int m_y = 0;
    int m_targetY = 0;
    int m_rows = 0;
};

} // namespace velkar
