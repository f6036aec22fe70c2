#pragma once

// The progress of a move, copy or undo run: files done of the total, the
// file at hand, bytes for copies, and a Cancel button that stops the run
// after the current file. start() runs the run's file work on a worker
// thread and returns at once; the window's events go on meanwhile (it
// repaints, and the command guard refuses its commands), the dialog appears
// once the run lasts more than a moment, and a callback on the window thread
// learns when the work has ended.

#include "util/AsyncTask.h"

#include <QFuture>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

namespace velkar {

class BackgroundRun;
struct RunProgress;

class RunProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    // Called on the window thread once work() has ended, with what it threw
    // (null when it returned).
    using Finished = std::function<void(std::exception_ptr failure)>;

    RunProgressDialog(const QString& title, bool countsBytes, QWidget* parent);

    void showProgress(const RunProgress& progress);

    // Runs run->work() on a worker thread under a dialog titled title, and
    // then finished. The dialog deletes itself after finished; the run is
    // kept alive until then.
    static RunProgressDialog* start(std::shared_ptr<BackgroundRun> run, const QString& title,
                                    QWidget* parent, Finished finished);
    // Asks the run to stop and waits for its worker: for a window that goes
    // away while a run works. The dialog is to be deleted next: finished is
    // not called then.
    void stopAndWait();

private:
    struct LatestReport;

    // Shows what the worker reported last, if anything since the last
    // showing, and then pauses the showings for a moment.
    void showLatest();

    bool m_countsBytes;
    std::shared_ptr<BackgroundRun> m_run;
    QFuture<AsyncResult<void>> m_work;
    std::shared_ptr<LatestReport> m_latest;
    quint64 m_shownReport = 0;
    QTimer m_pause;
};

} // namespace velkar
