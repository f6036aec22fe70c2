/*
 * Alpha is laid on white per pixel, and RowReducer sums incoming rows into per-target-column
 * colour totals, writing each target row as the rounded average once the source rows moving on to
 * another target row (or the last source row) show it complete.
 */
#include "images/RowReducer.h"

namespace velkar {

void layOnWhite(uchar* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        const unsigned alpha = row[AlphaByte];
        if (alpha == 255)
            continue;
        for (int c = FirstColourByte; c < FirstColourByte + 3; ++c)
            row[c] = uchar((row[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        row[AlphaByte] = 255;
    }
}

RowReducer::RowReducer(QSize source, QSize target, std::function<uchar*(int)> rowOf)
    : m_source(source), m_target(target), m_rowOf(std::move(rowOf)),
      m_columnOf(size_t(source.width())), m_columns(size_t(target.width())),
      m_sums(size_t(target.width()) * 3) {
    for (int x = 0; x < source.width(); ++x) {
        // Source width 4 into 3: columns 0,0,1,2, so the counts are 2,1,1.
        m_columnOf[size_t(x)] = int(qint64(x) * target.width() / source.width());
        ++m_columns[size_t(m_columnOf[size_t(x)])];
    }
}

void RowReducer::add(const uchar* row) {
    const int targetY = int(qint64(m_y) * m_target.height() / m_source.height());
    // A row mapping to a new target row means the previous one is complete.
    if (targetY != m_targetY) {
        flush();
        m_targetY = targetY;
    }
    const int width = m_source.width();
    for (int x = 0; x < width; ++x, row += 4) {
        quint64* sum = &m_sums[size_t(m_columnOf[size_t(x)]) * 3];
        sum[0] += row[FirstColourByte];
        sum[1] += row[FirstColourByte + 1];
        sum[2] += row[FirstColourByte + 2];
    }
    ++m_rows;
    if (++m_y == m_source.height())
        flush();
}

void RowReducer::flush() {
    if (m_rows == 0)
        return;
    uchar* out = m_rowOf(m_targetY);
    for (int x = 0; x < m_target.width(); ++x, out += 4) {
        quint64* sum = &m_sums[size_t(x) * 3];
        const quint64 count = quint64(m_columns[size_t(x)]) * quint64(m_rows);
        for (int c = 0; c < 3; ++c) {
            // count is source columns times source rows; adding half of it rounds to nearest.
            out[FirstColourByte + c] = uchar((sum[c] + count / 2) / count);
            sum[c] = 0;
        }
        out[AlphaByte] = 255;
    }
    m_rows = 0;
}

} // namespace velkar
