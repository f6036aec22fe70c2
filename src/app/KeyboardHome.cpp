#include "app/KeyboardHome.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace velkar {

namespace {

// The box's colours with the keys: its face tinted with the highlight
// colour, strongly enough to be seen at a glance beside the file box.
QPalette markedPalette(QPalette palette) {
    const auto blend = [](const QColor& face, const QColor& tint, qreal share) {
        return QColor::fromRgbF(face.redF() * (1 - share) + tint.redF() * share,
                                face.greenF() * (1 - share) + tint.greenF() * share,
                                face.blueF() * (1 - share) + tint.blueF() * share);
    };
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor tint = palette.color(group, QPalette::Highlight);
        palette.setColor(group, QPalette::Button,
                         blend(palette.color(group, QPalette::Button), tint, 0.35));
        palette.setColor(group, QPalette::Base,
                         blend(palette.color(group, QPalette::Base), tint, 0.35));
    }
    return palette;
}

} // namespace

KeyboardHome::KeyboardHome(QComboBox* destinationBox, QComboBox* fileBox, QObject* parent)
    : QObject(parent), m_destinationBox(destinationBox), m_fileBox(fileBox),
      // The frame the box's list pops up in: it hides whichever way the
      // list closes.
      m_fileList(fileBox->view()->window()) {
    m_fileList->installEventFilter(this);
    // The box's own focus events: a list or a menu that closes gives the
    // keys back with an event to the box alone.
    m_destinationBox->installEventFilter(this);
    showFocusMark(m_destinationBox->hasFocus());
}

void KeyboardHome::showFocusMark(bool on) {
    if (on == m_destinationBox->property(FocusMarkProperty).toBool())
        return;
    m_destinationBox->setProperty(FocusMarkProperty, on);
    // The palette the box would have without the mark: its parent's.
    const QPalette normal = m_destinationBox->parentWidget()->palette();
    m_destinationBox->setPalette(on ? markedPalette(normal) : normal);
}

bool KeyboardHome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_destinationBox &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showFocusMark(event->type() == QEvent::FocusIn);
    // While the list is open it has the keys itself; the window's own focus
    // stays on the file box a click or Tab gave it to.
    if (watched == m_fileList && event->type() == QEvent::Hide &&
        m_fileBox->window()->focusWidget() == m_fileBox && m_destinationBox->isVisible())
        m_destinationBox->setFocus(Qt::PopupFocusReason);
    return QObject::eventFilter(watched, event);
}

} // namespace velkar
