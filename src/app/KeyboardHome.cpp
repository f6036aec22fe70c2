#include "app/KeyboardHome.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace velkar {

namespace {

QGraphicsEffect* createFocusMark(QWidget* box) {
    auto* glow = new QGraphicsDropShadowEffect(box);
    glow->setObjectName(QStringLiteral("destinationFocusMark"));
    glow->setOffset(0, 0);
    glow->setBlurRadius(14);
    glow->setColor(box->palette().color(QPalette::Active, QPalette::Highlight));
    glow->setEnabled(box->hasFocus());
    box->setGraphicsEffect(glow);
    return glow;
}

} // namespace

KeyboardHome::KeyboardHome(QComboBox* destinationBox, QComboBox* fileBox, QObject* parent)
    : QObject(parent), m_destinationBox(destinationBox), m_fileBox(fileBox),
      // The frame the box's list pops up in: it hides whichever way the
      // list closes.
      m_fileList(fileBox->view()->window()), m_focusMark(createFocusMark(destinationBox)) {
    m_fileList->installEventFilter(this);
    // The box's own focus events: a list or a menu that closes gives the
    // keys back with an event to the box alone.
    m_destinationBox->installEventFilter(this);
}

bool KeyboardHome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_destinationBox &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_focusMark->setEnabled(event->type() == QEvent::FocusIn);
    // While the list is open it has the keys itself; the window's own focus
    // stays on the file box a click or Tab gave it to.
    if (watched == m_fileList && event->type() == QEvent::Hide &&
        m_fileBox->window()->focusWidget() == m_fileBox && m_destinationBox->isVisible())
        m_destinationBox->setFocus(Qt::PopupFocusReason);
    return QObject::eventFilter(watched, event);
}

} // namespace velkar
