#pragma once

// The progress of a move, copy or undo run: files done of the total, the
// file at hand, bytes for copies, and a Cancel button that stops the run
// after the current file. execute() runs the run's file work on a worker
// thread and returns when it has ended; meanwhile the window's events go on
// (it repaints, and the busy lock keeps its commands out of reach), and the
// dialog appears once the run lasts more than a moment.

#include <QProgressDialog>

namespace velkar {

class BackgroundRun;
struct RunProgress;

class RunProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    RunProgressDialog(const QString& title, bool countsBytes, QWidget* parent);

    void showProgress(const RunProgress& progress);

    // Runs run.work() on a worker thread under a dialog titled title.
    static void execute(BackgroundRun& run, const QString& title, QWidget* parent);

private:
    bool m_countsBytes;
};

} // namespace velkar
