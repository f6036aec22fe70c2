#pragma once

// Makes a widget accept files dragged from the desktop: a drop of local
// files is taken as a copy (never a move, or the source would delete what
// it believes we took), finished at once, and reported by filesDropped()
// with the names and the drop point. What the receiver then does with the
// names does not keep the drag source waiting for its answer, and what a
// receiver throws is the receiver's to report.
//
// The target watches its widget, which is also its parent, with an event
// filter: drag and drop events are handled here, drops on children that
// take none themselves arrive in the widget's coordinates, and every other
// event goes on to the widget unchanged.

#include <QObject>
#include <QPoint>
#include <QStringList>

class QMimeData;
class QWidget;

namespace velkar {

class FileDropTarget : public QObject {
    Q_OBJECT

public:
    explicit FileDropTarget(QWidget* target);

    QWidget* target() const;

    // While false, drags are refused: the desktop shows they cannot land.
    bool isAccepting() const { return m_accepting; }
    void setAccepting(bool accepting);

signals:
    // paths: in the order the desktop gave them; position: in the target's
    // coordinates.
    void filesDropped(const QStringList& paths, const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_accepting = true;
};

// The local file and folder names carried by a drag, in their order, with
// native separators and without a trailing separator; links to anything but
// local files are left out.
QStringList droppedFileNames(const QMimeData* data);

} // namespace velkar
