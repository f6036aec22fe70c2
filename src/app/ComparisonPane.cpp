#include "app/ComparisonPane.h"

#include "app/PictureArea.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkar {

namespace {

// The frame's width: seen at a glance across the window, thin beside the
// picture.
constexpr int FrameWidth = 3;

} // namespace

ComparisonPane::ComparisonPane(QWidget* parent)
    : QFrame(parent), m_caption(new QLabel(this)), m_area(new PictureArea(this)) {
    setObjectName(QStringLiteral("comparisonPane"));
    m_caption->setObjectName(QStringLiteral("paneCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    // A long name is cut, never widens the pane past its share.
    m_caption->setMinimumWidth(1);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    layout->addWidget(m_area, 1);
    // The pictures stay put, without scroll bars eating into a small pane,
    // until a zoom needs them.
    m_area->setFrameShape(QFrame::NoFrame);
    connect(m_area, &PictureArea::pictureTextChanged, this,
            [this](const QString& text) { m_pictureText = text; });
}

void ComparisonPane::setFile(int row, const QString& path) {
    if (path != m_path)
        m_pictureText.clear();
    m_row = row;
    m_path = path;
}

void ComparisonPane::setCaption(const QString& text) {
    m_caption->setText(text);
}

QString ComparisonPane::caption() const {
    return m_caption->text();
}

void ComparisonPane::setHasKeys(bool on) {
    if (m_hasKeys == on)
        return;
    m_hasKeys = on;
    QFont font = m_caption->font();
    font.setBold(on);
    m_caption->setFont(font);
    update();
}

void ComparisonPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!m_hasKeys)
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), FrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = FrameWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

} // namespace velkar
