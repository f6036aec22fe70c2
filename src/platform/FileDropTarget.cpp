/*
 * Turns drag-and-drop events on the watched widget into one filesDropped signal carrying local
 * paths. droppedFileNames reduces a drag's URLs to native local names. eventFilter answers
 * DragEnter and DragMove, and decides a Drop, by the same three tests: the target is accepting, at
 * least one local name is carried, and a copy or link is offered. setAccepting keeps the flag and
 * the widget's acceptDrops in step.
 */
#include "platform/FileDropTarget.h"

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
        // A folder arrives as "dir/" from some desktops; the receivers add
        // the separator themselves, and a root stays a root.
        while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
            name.chop(1);
        names.append(QDir::toNativeSeparators(name));
    }
    return names;
}

namespace {

// Chooses what we tell the source the drop did; false when only a move is
// offered.
bool chooseDropAction(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    // Copy wins over link when both are offered; a move-only offer leaves the action untouched and
    // makes the caller refuse.
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    return true;
}

} // namespace

FileDropTarget::FileDropTarget(QWidget* target) : QObject(target) {
    target->installEventFilter(this);
    target->setAcceptDrops(true);
}

QWidget* FileDropTarget::target() const {
    // The parent is always the widget given to the constructor, so this cast holds.
    return static_cast<QWidget*>(parent());
}

void FileDropTarget::setAccepting(bool accepting) {
    m_accepting = accepting;
    target()->setAcceptDrops(accepting);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Re-tested on every DragMove, so a setAccepting change takes effect mid-drag; returning
        // true keeps the widget's own drag handlers out.
        drag->setAccepted(m_accepting && !droppedFileNames(drag->mimeData()).isEmpty() &&
                          chooseDropAction(drag));
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = droppedFileNames(drop->mimeData());
        // The tests are repeated because accepting or the offered actions may have changed since
        // the last move.
        if (!m_accepting || paths.isEmpty() || !chooseDropAction(drop)) {
            drop->ignore();
            return true;
        }
        drop->accept();
        emit filesDropped(paths, drop->position().toPoint());
        return true;
    }
    default:
        // Every event but the four drag and drop events reaches the widget unchanged.
        return false;
    }
}

} // namespace velkar
