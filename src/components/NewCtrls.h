#pragma once

// TFileDrop: makes a widget accept files dragged from the desktop and turns
// each drop into one OnFileDrop call with the dropped names and the drop point.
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

class TFileDrop : public QObject {
    Q_OBJECT

public:
    // Sender: the TFileDrop that received the drop; Num: number of names;
    // Files: the names, in the order the desktop gave them (the list lives
    // only for the call: copy it to keep it); X, Y: the drop point in the
    // coordinates of the target widget.
    using TFileDropEvent =
        std::function<void(QObject* Sender, int Num, const QStringList& Files, int X, int Y)>;

    // owner: the form the component sits on. Nothing is hooked until Loaded()
    // or SetControl().
    explicit TFileDrop(QObject* owner);
    ~TFileDrop() override;

    TFileDrop(const TFileDrop&) = delete;
    TFileDrop& operator=(const TFileDrop&) = delete;

    bool Accept() const { return FAccept; }
    void SetAccept(bool value);

    // The widget that receives drops; nullptr = the owner form. Setting it
    // re-hooks at once; throws Error("Invalidate Window Handle in FileDrop")
    // when nullptr is set and the owner is not a widget.
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* control);

    const TFileDropEvent& OnFileDrop() const { return FOnFileDrop; }
    void SetOnFileDrop(TFileDropEvent handler) { FOnFileDrop = std::move(handler); }

    // Shows an error raised by the handler (the standard error report).
    // Without one, a message box over the target widget shows it.
    void SetErrorReport(std::function<void(const QString&)> report) {
        FErrorReport = std::move(report);
    }

    // The widget currently served; nullptr when none.
    QWidget* Window() const { return FWindow.data(); }

    // Called by the form once its properties are set: serves the owner form
    // when no Control was given.
    virtual void Loaded();

protected:
    // Reads the local file names of a drop and calls OnFileDrop.
    virtual void DropFiles(const QMimeData* data, QPoint point);
    virtual void HookWindow();
    virtual void UnhookWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* TargetWindow(bool raiseError) const;
    void ControlDestroyed(QObject* control);
    void ReportError(const QString& text);

    bool FAccept = true;
    QWidget* FControl = nullptr; // compared with the sender of destroyed()
    QMetaObject::Connection FControlWatch;
    TFileDropEvent FOnFileDrop;
    QPointer<QWidget> FWindow;
    bool FWindowAcceptedDrops = false; // the target's own setting, given back on unhook
    std::function<void(const QString&)> FErrorReport;
};

// The local file and folder names carried by a drag, in their order, with
// native separators and without a trailing separator; links to anything but
// local files are left out.
QStringList DroppedFileNames(const QMimeData* data);

} // namespace velkar
