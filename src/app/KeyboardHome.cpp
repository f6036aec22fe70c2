#include "app/KeyboardHome.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace velkar {

KeyboardHome::KeyboardHome(QComboBox* destinationBox, QComboBox* fileBox, QObject* parent)
    : QObject(parent), m_destinationBox(destinationBox), m_fileBox(fileBox),
      // The frame the box's list pops up in: it hides whichever way the
      // list closes.
      m_fileList(fileBox->view()->window()) {
    m_fileList->installEventFilter(this);
}

bool KeyboardHome::eventFilter(QObject* watched, QEvent* event) {
    // While the list is open it has the keys itself; the window's own focus
    // stays on the file box a click or Tab gave it to.
    if (watched == m_fileList && event->type() == QEvent::Hide &&
        m_fileBox->window()->focusWidget() == m_fileBox && m_destinationBox->isVisible())
        m_destinationBox->setFocus(Qt::PopupFocusReason);
    return QObject::eventFilter(watched, event);
}

} // namespace velkar
