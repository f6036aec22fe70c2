/*
 * Builds the first-start hint as a rich-text label above a centred button. The label names the
 * open command with its shortcut, or the File menu when no command is set. It is rebuilt whenever
 * that action changes. placeIn centres the whole widget in the rectangle it is given, at most 560
 * pixels wide.
 */
#include "app/PictureAreaHint.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velkar {

namespace {

// A menu item's text as a sentence names it: without its access key,
// Japanese style "(&F)" or "&F", and without the dots of a dialog.
QString commandName(const QAction* action) {
    QString name = action->text();
    // A Japanese access key such as "(&F)" is removed first, so that its brackets go with it.
    name.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    // A doubled ampersand stands for a literal one. It is parked as \x01 while the single
    // access-key ampersands are removed, then restored, so "Save && Open" becomes "Save & Open".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // A trailing ellipsis is dropped whether it is three dots or the single ellipsis character.
    if (name.endsWith(QStringLiteral("...")))
        name.chop(3);
    else if (name.endsWith(QChar(0x2026)))
        name.chop(1);
    return name.trimmed();
}

} // namespace

PictureAreaHint::PictureAreaHint(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("firstStartHint"));
    setFocusPolicy(Qt::NoFocus);
    m_label->setObjectName(QStringLiteral("firstStartHintText"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::RichText);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = m_label->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    m_label->setFont(font);
    m_button->setObjectName(QStringLiteral("addDestinationsButton"));
    m_button->setText(tr("送り先を追加..."));
    // The keys stay with the sorting console's box.
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QPushButton::clicked, this, &PictureAreaHint::destinationsRequested);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_label);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    updateText();
}

void PictureAreaHint::setOpenAction(QAction* action) {
    // The connection to the previous action is dropped first, so that its changes no longer
    // rewrite the text. m_open is a QPointer and reads null once that action is deleted.
    if (m_open)
        disconnect(m_open, nullptr, this, nullptr);
    m_open = action;
    if (action)
        connect(action, &QAction::changed, this, &PictureAreaHint::updateText);
    updateText();
}

QString PictureAreaHint::text() const {
    return m_label->text();
}

void PictureAreaHint::updateText() {
    QString open;
    if (m_open) {
        const QString shortcut = m_open->shortcut().toString(QKeySequence::NativeText);
        // The name and the shortcut are HTML-escaped because the label shows rich text.
        open = shortcut.isEmpty()
                   ? tr("「%1」").arg(commandName(m_open).toHtmlEscaped())
                   : tr("「%1」(%2)")
                         .arg(commandName(m_open).toHtmlEscaped(), shortcut.toHtmlEscaped());
    } else {
        open = tr("ﾌｧｲﾙ ﾒﾆｭｰ");
    }
    const QString html =
        QStringLiteral("<p style=\"font-size:large\"><b>%1</b></p><p>%2</p><p>%3</p>")
            .arg(tr("画像を仕分けるには"),
                 tr("1. 画像やフォルダをここにドロップするか、%1 で開きます。").arg(open),
                 tr("2. 送り先 (画像を振り分けるフォルダ) を追加します。"));
    m_label->setText(html);
}

void PictureAreaHint::placeIn(const QRect& area) {
    // Keeps 16 pixels free on each side, up to a width of 560. An area 32 pixels wide or narrower
    // leaves the hint where it was.
    const int width = qMin(area.width() - 32, 560);
    if (width <= 0)
        return;
    // The height comes from heightForWidth for the wrapped text when the layout gives one,
    // otherwise from sizeHint, and never exceeds the area. For example, a 1000 by 700 area gives a
    // width of 560, placed at an x offset of 220.
    const int height = qMin(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(),
                            area.height());
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2,
                width, height);
}

} // namespace velkar
