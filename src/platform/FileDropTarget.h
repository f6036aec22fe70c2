#pragma once

// FileDropTarget: makes a widget accept files dragged from the desktop and turns
// each drop into one dropHandler call with the dropped names and the drop point.
//
// The component is owned by a form. It watches its target widget with an
// event filter: drag and drop events are handled here, everything else goes
// on to the widget unchanged. The target is the widget named by Control, or
// the owner form itself when Control is none.

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMimeData;

namespace velkar {

class FileDropTarget : public QObject {
    Q_OBJECT

public:
    // Sender: the FileDropTarget that received the drop; Num: number of names;
    // Files: the names, in the order the desktop gave them (the list lives
    // only for the call: copy it to keep it); X, Y: the drop point in the
    // coordinates of the target widget.
    using DropHandler =
        std::function<void(QObject* sender, int count, const QStringList& files, int x, int y)>;

    // owner: the form the component sits on. Nothing is hooked until attach()
    // or setTarget().
    explicit FileDropTarget(QObject* owner);
    ~FileDropTarget() override;

    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    bool accepts() const { return m_accepting; }
    void setAccepting(bool value);

    // The widget that receives drops; nullptr = the owner form. Setting it
    // re-hooks at once; throws Error("Invalidate Window Handle in FileDrop")
    // when nullptr is set and the owner is not a widget.
    QWidget* target() const { return m_target; }
    void setTarget(QWidget* control);

    const DropHandler& dropHandler() const { return m_dropHandler; }
    void setDropHandler(DropHandler handler) { m_dropHandler = std::move(handler); }

    // Shows an error raised by the handler (the standard error report).
    // Without one, a message box over the target widget shows it.
    void setErrorReporter(std::function<void(const QString&)> report) {
        m_errorReporter = std::move(report);
    }

    // The widget currently served; nullptr when none.
    QWidget* targetWindow() const { return m_window.data(); }

    // Called by the form once its properties are set: serves the owner form
    // when no Control was given.
    virtual void attach();

protected:
    // Reads the local file names of a drop and calls dropHandler.
    virtual void dropFiles(const QMimeData* data, QPoint point);
    virtual void hookWindow();
    virtual void unhookWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* resolveTargetWindow(bool raiseError) const;
    void onTargetDestroyed(QObject* control);
    void ReportError(const QString& text);

    bool m_accepting = true;
    QWidget* m_target = nullptr; // compared with the sender of destroyed()
    QMetaObject::Connection m_targetWatch;
    DropHandler m_dropHandler;
    QPointer<QWidget> m_window;
    bool m_windowAcceptedDrops = false; // the target's own setting, given back on unhook
    std::function<void(const QString&)> m_errorReporter;
};

// The local file and folder names carried by a drag, in their order, with
// native separators and without a trailing separator; links to anything but
// local files are left out.
QStringList droppedFileNames(const QMimeData* data);

} // namespace velkar
