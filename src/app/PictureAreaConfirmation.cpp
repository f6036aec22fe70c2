#include "app/PictureAreaConfirmation.h"

#include "core/JobModel.h"

#include <QDir>

namespace velkar {

PictureAreaConfirmation::PictureAreaConfirmation(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("assignmentConfirmation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { background-color: rgba(0, 0, 0, 170); color: white; "
                                 "border-radius: 10px; padding: 8px 20px; }"));
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    setFont(larger);
    m_hide.setSingleShot(true);
    m_hide.setInterval(ShownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void PictureAreaConfirmation::showText(const QString& text) {
    setText(text);
    adjustSize();
    place();
    show();
    raise();
    m_hide.start();
}

void PictureAreaConfirmation::place() {
    const QWidget* area = parentWidget();
    if (!area)
        return;
    const QSize size = sizeHint().boundedTo(area->size());
    resize(size);
    move((area->width() - size.width()) / 2, qMax(0, area->height() - size.height() - 24));
}

QString PictureAreaConfirmation::textFor(const JobModel& job, int destIndex) {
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
