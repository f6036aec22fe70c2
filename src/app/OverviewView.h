#pragma once

// The overview: the whole job as a wrapping grid of thumbnails in sections,
// one per destination, where the user checks the work before the run and
// mends a wrong choice.
//
// Keys: the arrows, Page Up/Down, Home and End move through the files
// (never onto a section's header), Shift and Ctrl extend the selection as
// in any list. With files selected, the keys of the sorting console assign
// them all: a letter the next destination whose name begins with it, a
// digit in number-send mode the number palette's button, Backspace the
// cancel entry (unassigned). The files move to their new section at once
// and stay selected. Ctrl+Z takes back the last such change. Enter or a
// double click shows the picture; Esc leaves. A click on a header folds
// its section.
//
// The frames of a burst carry a coloured bar under their thumbnails, one
// bar across the run, rounded where the burst begins and ends, with each
// frame's number in it; neighbouring bursts take two colours in turn.
//
// Assignments go through the one assignment of the sorting layer, so the
// job ends exactly as if each file had been assigned in the console (the
// current file stays where it is). While the window is busy every key that
// would change the job is refused.

#include "images/ThumbnailProvider.h"

#include <QList>
#include <QListView>
#include <QString>
#include <functional>
#include <memory>

namespace velkar {

class BurstTracker;
class JobModel;
class OverviewModel;

class OverviewView : public QListView {
    Q_OBJECT
public:
    // commandsAllowed: false while the window is busy (a gather or a run).
    OverviewView(JobModel& job, std::function<bool()> commandsAllowed,
                 ThumbnailCache cache = ThumbnailCache(), QWidget* parent = nullptr);
    ~OverviewView() override;

    OverviewModel* overviewModel() const { return m_model; }
    // The bursts to mark; none are marked without it.
    void setBurstTracker(const BurstTracker* bursts);
    ThumbnailProvider* thumbnails() const { return m_thumbnails.get(); }

    // Shows the job as it is now with the job's current file selected;
    // leaving stops the thumbnails still queued.
    void enter();
    void leave();

    // The job rows of the selected files, in the job's order.
    QList<int> selectedJobRows() const;
    // Selects exactly these job rows (unfolding their sections) and makes
    // the first one current.
    void selectJobRows(const QList<int>& rows);

    // Gives destination index (0: the cancel entry) to every selected file.
    void assignDestination(int index);
    // Takes back the last assignment made here.
    bool undoLastChange();
    bool canUndo() const { return !m_undo.isEmpty(); }

signals:
    void pictureRequested(int jobRow);
    void closeRequested();
    // A digit key in number-send mode: the palette button to press.
    void numberKeyPressed(int digit);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Change {
        QList<int> rows;
        QStringList before;
    };
    // selectJobRows, scrolling to the first row only when scroll is set.
    void selectRows(const QList<int>& rows, bool scroll);
    bool handleAssignKey(QKeyEvent* event);
    void selectByLetter(const QString& letter);
    // The file rows of a section as shown, and the grid's column count there.
    QList<int> shownFiles(int section) const;
    int columnsOf(int section) const;
    QModelIndex stepVertically(const QModelIndex& from, int rows) const;

    JobModel& m_job;
    std::function<bool()> m_commandsAllowed;
    std::unique_ptr<ThumbnailProvider> m_thumbnails;
    OverviewModel* m_model;
    QList<Change> m_undo;
    // The scroll position to put back once the layout after a change
    // reaches it again; -1 for none.
    int m_keptScroll = -1;
};

} // namespace velkar
