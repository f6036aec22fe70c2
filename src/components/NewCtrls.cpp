#include "components/NewCtrls.h"

#include "components/Services.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velkar {

QStringList DroppedFileNames(const QMimeData* data) {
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

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop() {
    QWidget* window = FWindow.data();
    if (window == nullptr)
        return;
    window->removeEventFilter(this);
    // When the served widget is our owner (or above it), it is being torn
    // down right now and must not be touched beyond the filter.
    for (QObject* o = parent(); o != nullptr; o = o->parent()) {
        if (o == window)
            return;
    }
    window->setAcceptDrops(FWindowAcceptedDrops);
}

void TFileDrop::SetAccept(bool value) {
    if (value == FAccept)
        return;
    FAccept = value;
    if (QWidget* window = FWindow.data())
        window->setAcceptDrops(value);
}

void TFileDrop::SetControl(QWidget* control) {
    UnhookWindow();
    if (FControlWatch)
        disconnect(FControlWatch);
    FControl = control;
    if (control != nullptr)
        FControlWatch = connect(control, &QObject::destroyed, this, &TFileDrop::ControlDestroyed);
    HookWindow();
}

void TFileDrop::Loaded() {
    if (FControl == nullptr)
        SetControl(nullptr);
}

QWidget* TFileDrop::TargetWindow(bool raiseError) const {
    if (FControl != nullptr)
        return FControl;
    if (auto* form = qobject_cast<QWidget*>(parent()))
        return form;
    if (raiseError)
        throw Error(
            QCoreApplication::translate("TFileDrop", "Invalidate Window Handle in FileDrop"));
    return nullptr;
}

void TFileDrop::HookWindow() {
    QWidget* window = TargetWindow(true);
    FWindow = window;
    FWindowAcceptedDrops = window->acceptDrops();
    window->installEventFilter(this);
    window->setAcceptDrops(FAccept);
}

void TFileDrop::UnhookWindow() {
    // The widget we filter is remembered by a guarded pointer, so it is given
    // back its own setting whenever it still exists, even when the target
    // has changed since (a destroyed control leaves nothing to give back).
    if (QWidget* window = FWindow.data()) {
        window->removeEventFilter(this);
        window->setAcceptDrops(FWindowAcceptedDrops);
    }
    FWindow = nullptr;
}

void TFileDrop::ControlDestroyed(QObject* control) {
    if (control != FControl)
        return;
    FControl = nullptr;
    FAccept = false;
}

void TFileDrop::DropFiles(const QMimeData* data, QPoint point) {
    if (!FOnFileDrop)
        return;
    const QStringList Files = DroppedFileNames(data);
    FOnFileDrop(this, int(Files.size()), Files, point.x(), point.y());
}

void TFileDrop::ReportError(const QString& text) {
    if (FErrorReport) {
        FErrorReport(text);
        return;
    }
    RealMessageBoxes().error(FWindow.data(), text);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FWindow.data())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const bool wanted =
            FAccept && !DroppedFileNames(drag->mimeData()).isEmpty() && chooseDropAction(drag);
        drag->setAccepted(wanted);
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!FAccept || DroppedFileNames(drop->mimeData()).isEmpty() || !chooseDropAction(drop)) {
            drop->ignore();
            return true;
        }
        // The drop is finished whatever the handler does: the source gets
        // its answer, and an error is shown without leaving the drop open.
        drop->accept();
        try {
            DropFiles(drop->mimeData(), drop->position().toPoint());
        } catch (...) {
            ReportError(ErrorText(std::current_exception()));
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace velkar
