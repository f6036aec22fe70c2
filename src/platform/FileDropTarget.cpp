#include "platform/FileDropTarget.h"

#include "platform/PlatformServices.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velkar {

QStringList droppedFileNames(const QMimeData* data) {
    QStringList names;
    if (data == nullptr || !data->hasUrls())
        return names;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        QString name = url.toLocalFile();
        if (name.isEmpty())
            continue;
        // A folder arrives as "dir/" from some desktops; the handlers add the
        // separator themselves, and a root stays a root.
        while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
            name.chop(1);
        names.append(QDir::toNativeSeparators(name));
    }
    return names;
}

// The drop result we report to the source. Never a move: the source would
// then delete the files it believes we took.
static bool chooseDropAction(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    return true;
}

FileDropTarget::FileDropTarget(QObject* owner) : QObject(owner) {}

FileDropTarget::~FileDropTarget() {
    QWidget* window = m_window.data();
    if (window == nullptr)
        return;
    window->removeEventFilter(this);
    // When the served widget is our owner (or above it), it is being torn
    // down right now and must not be touched beyond the filter.
    for (QObject* o = parent(); o != nullptr; o = o->parent()) {
        if (o == window)
            return;
    }
    window->setAcceptDrops(m_windowAcceptedDrops);
}

void FileDropTarget::setAccepting(bool value) {
    if (value == m_accepting)
        return;
    m_accepting = value;
    if (QWidget* window = m_window.data())
        window->setAcceptDrops(value);
}

void FileDropTarget::setTarget(QWidget* control) {
    unhookWindow();
    if (m_targetWatch)
        disconnect(m_targetWatch);
    m_target = control;
    if (control != nullptr)
        m_targetWatch =
            connect(control, &QObject::destroyed, this, &FileDropTarget::onTargetDestroyed);
    hookWindow();
}

void FileDropTarget::attach() {
    if (m_target == nullptr)
        setTarget(nullptr);
}

QWidget* FileDropTarget::resolveTargetWindow(bool raiseError) const {
    if (m_target != nullptr)
        return m_target;
    if (auto* form = qobject_cast<QWidget*>(parent()))
        return form;
    if (raiseError)
        throw Error(
            QCoreApplication::translate("FileDropTarget", "Invalidate Window Handle in FileDrop"));
    return nullptr;
}

void FileDropTarget::hookWindow() {
    QWidget* window = resolveTargetWindow(true);
    m_window = window;
    m_windowAcceptedDrops = window->acceptDrops();
    window->installEventFilter(this);
    window->setAcceptDrops(m_accepting);
}

void FileDropTarget::unhookWindow() {
    // The widget we filter is remembered by a guarded pointer, so it is given
    // back its own setting whenever it still exists, even when the target
    // has changed since (a destroyed control leaves nothing to give back).
    if (QWidget* window = m_window.data()) {
        window->removeEventFilter(this);
        window->setAcceptDrops(m_windowAcceptedDrops);
    }
    m_window = nullptr;
}

void FileDropTarget::onTargetDestroyed(QObject* control) {
    if (control != m_target)
        return;
    m_target = nullptr;
    m_accepting = false;
}

void FileDropTarget::dropFiles(const QMimeData* data, QPoint point) {
    if (!m_dropHandler)
        return;
    const QStringList Files = droppedFileNames(data);
    m_dropHandler(this, int(Files.size()), Files, point.x(), point.y());
}

void FileDropTarget::ReportError(const QString& text) {
    if (m_errorReporter) {
        m_errorReporter(text);
        return;
    }
    RealMessageBoxes().error(m_window.data(), text);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window.data())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const bool wanted =
            m_accepting && !droppedFileNames(drag->mimeData()).isEmpty() && chooseDropAction(drag);
        drag->setAccepted(wanted);
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!m_accepting || droppedFileNames(drop->mimeData()).isEmpty() ||
            !chooseDropAction(drop)) {
            drop->ignore();
            return true;
        }
        // The drop is finished whatever the handler does: the source gets
        // its answer, and an error is shown without leaving the drop open.
        drop->accept();
        try {
            dropFiles(drop->mimeData(), drop->position().toPoint());
        } catch (...) {
            ReportError(errorText(std::current_exception()));
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace velkar
