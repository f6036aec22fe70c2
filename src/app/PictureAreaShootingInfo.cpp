/*
 * Draws label and value rows in two columns on a translucent rounded plate pinned to the parent's
 * top left corner. setRows measures the widest label and the widest value with the widget's font
 * and sizes the plate from them. place() then crops that size to the parent less its margins.
 * paintEvent reuses the measured label width, so every value starts at the same column. The plate
 * starts hidden and lets mouse events through to what lies under it.
 */
#include "app/PictureAreaShootingInfo.h"

#include <QFontMetrics>
#include <QPainter>

namespace velkar {

namespace {

constexpr int Padding = 10;
constexpr int ColumnGap = 12;
constexpr int Radius = 8;
constexpr int Margin = 12;

} // namespace

PictureAreaShootingInfo::PictureAreaShootingInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shootingInfoPanel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PictureAreaShootingInfo::setRows(const QList<ShootingInfoRow>& rows) {
    // Equal rows skip the measuring, the placing and the repaint.
    if (rows == m_rows)
        return;
    m_rows = rows;
    const QFontMetrics metrics(font());
    m_labelWidth = 0;
    int valueWidth = 0;
    for (const ShootingInfoRow& row : m_rows) {
        m_labelWidth = qMax(m_labelWidth, metrics.horizontalAdvance(row.label));
        valueWidth = qMax(valueWidth, metrics.horizontalAdvance(row.value));
    }
    // Example: labels at most 60 px wide, values at most 100 px, 3 rows of 16 px line spacing give
    // 20 + 60 + 12 + 100 = 192 by 20 + 48 = 68.
    m_size = QSize(2 * Padding + m_labelWidth + ColumnGap + valueWidth,
                   2 * Padding + int(m_rows.size()) * metrics.lineSpacing());
    place();
    update();
}

void PictureAreaShootingInfo::place() {
    const QWidget* area = parentWidget();
    if (!area)
        return;
    const QSize room = area->size() - QSize(2 * Margin, 2 * Margin);
    // A parent narrower or lower than twice the margin makes room negative; expandedTo keeps it at
    // zero or more, and boundedTo crops the plate, clipping the rows that no longer fit.
    setGeometry(QRect(QPoint(Margin, Margin), m_size.boundedTo(room.expandedTo(QSize(0, 0)))));
}

void PictureAreaShootingInfo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(QRectF(rect()), Radius, Radius);
    const QFontMetrics metrics(font());
    // The first baseline lies one ascent below the top padding, so the tops of the letters meet
    // the padding.
    int y = Padding + metrics.ascent();
    const int valueX = Padding + m_labelWidth + ColumnGap;
    for (const ShootingInfoRow& row : std::as_const(m_rows)) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(Padding, y, row.label);
        painter.setPen(Qt::white);
        painter.drawText(valueX, y, row.value);
        y += metrics.lineSpacing();
    }
}

} // namespace velkar
