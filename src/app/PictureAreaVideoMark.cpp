/*
 * Draws a white play triangle and, when known, a duration text on a dark rounded plate at the
 * parent's bottom left corner. showFor stores the text and places the plate before showing and
 * raising it. place() sizes the plate from the font height and the text width. paintEvent draws
 * the triangle inside a square one font height wide, with the text after it.
 */
#include "app/PictureAreaVideoMark.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velkar {

namespace {

constexpr int Padding = 8;
constexpr int Radius = 8;
constexpr int Margin = 12;

} // namespace

PictureAreaVideoMark::PictureAreaVideoMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("videoMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PictureAreaVideoMark::showFor(const QString& duration) {
    m_duration = duration;
    place();
    show();
    raise();
    update();
}

void PictureAreaVideoMark::place() {
    const QWidget* area = parentWidget();
    if (!area)
        return;
    const QFontMetrics metrics(font());
    // The triangle fills a square whose side is the font height, matching the text's line.
    const int triangle = metrics.height();
    const int textWidth =
        m_duration.isEmpty() ? 0 : Padding + metrics.horizontalAdvance(m_duration);
    // Example: font height 16 and text 30 px wide give 16 + 16 + 8 + 30 = 70 by 16 + 16 = 32.
    const QSize size(2 * Padding + triangle + textWidth, 2 * Padding + metrics.height());
    // The top is measured up from the parent's bottom and is not clamped, so place() must run
    // again after the parent resizes.
    setGeometry(QRect(QPoint(Margin, area->height() - Margin - size.height()), size));
}

void PictureAreaVideoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(QRectF(rect()), Radius, Radius);
    const QFontMetrics metrics(font());
    const qreal side = metrics.height();
    QPainterPath play;
    // The triangle spans 15 to 95 % of the square across and 10 to 90 % down.
    play.moveTo(Padding + side * 0.15, Padding + side * 0.1);
    play.lineTo(Padding + side * 0.95, Padding + side * 0.5);
    play.lineTo(Padding + side * 0.15, Padding + side * 0.9);
    play.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    if (!m_duration.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(QPointF(2 * Padding + side, Padding + metrics.ascent()), m_duration);
    }
}

} // namespace velkar
