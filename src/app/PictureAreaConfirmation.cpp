/*
 * Draws the key-confirmation note by hand. showText lays the text out once into a QStaticText,
 * sizes the note from it plus padding, places it centred near the bottom of the parent and
 * restarts a single-shot timer that hides it. place can be called again after the parent resizes.
 * textFor builds the note's text from a destination index of the job.
 */
#include "app/PictureAreaConfirmation.h"

#include "core/JobModel.h"

#include <QDir>
#include <QPainter>

namespace velkar {

namespace {

constexpr int PaddingX = 20;
constexpr int PaddingY = 8;
constexpr int Radius = 10;
constexpr int BottomMargin = 24;

} // namespace

PictureAreaConfirmation::PictureAreaConfirmation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("assignmentConfirmation"));
    // Mouse events pass through the note to the picture beneath, so clicks and drags still reach
    // the area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    setFont(larger);
    m_text.setTextFormat(Qt::PlainText);
    m_text.setPerformanceHint(QStaticText::AggressiveCaching);
    m_hide.setSingleShot(true);
    m_hide.setInterval(ShownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void PictureAreaConfirmation::showText(const QString& text) {
    // The layout is redone only when the text changes; repeating the same note just places it
    // again and restarts the timer.
    if (text != m_text.text()) {
        m_text.setText(text);
        m_text.prepare(QTransform(), font());
        const QSize textSize = m_text.size().toSize();
        m_size = textSize + QSize(2 * PaddingX, 2 * PaddingY);
    }
    place();
    show();
    raise();
    update();
    m_hide.start();
}

void PictureAreaConfirmation::place() {
    const QWidget* area = parentWidget();
    if (!area)
        return;
    // The note is clipped to the parent's size, and its top never goes above 0: a 40-pixel-high
    // note in a 50-pixel-high parent sits at y 0 rather than at 50 - 40 - 24 = -14.
    const QSize size = m_size.boundedTo(area->size());
    setGeometry((area->width() - size.width()) / 2,
                qMax(0, area->height() - size.height() - BottomMargin), size.width(),
                size.height());
}

void PictureAreaConfirmation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(QRectF(rect()), Radius, Radius);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawStaticText(PaddingX, PaddingY, m_text);
}

QString PictureAreaConfirmation::textFor(const JobModel& job, int destIndex) {
    // Zero or a negative index is the cancel entry. An index past the last destination yields an
    // empty text, which showConfirmation ignores.
    if (destIndex <= 0)
        return tr("指定なし");
    if (destIndex >= job.destinationCount())
        return QString();
    if (destIndex == job.trashIndex())
        return tr("→ ゴミ箱");
    const Destination& destination = job.destination(destIndex);
    // The folder's own name, from the path alone: a folder path keeps its
    // trailing separator, which QDir drops.
    const QString folder = QDir(QDir::fromNativeSeparators(destination.folder)).dirName();
    if (folder.isEmpty() || folder == destination.name)
        return tr("→ %1").arg(destination.name);
    return tr("→ %1 (%2)").arg(destination.name, folder);
}

} // namespace velkar
