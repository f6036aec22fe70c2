#include "app/RunProgressDialog.h"

#include "sorting/BackgroundRun.h"
#include "util/PathRules.h"

#include <QLocale>
#include <QMutex>

#include <limits>
#include <utility>

namespace velkar {

namespace {

// How long a run may take before its dialog appears.
constexpr int ShowAfterMs = 400;
// A run reports every file, and a copy its bytes many times per file; the
// window shows a report at most this often. Sending each one would queue
// tens of thousands of label updates in a run of small files, and the
// window would still be working through them, its commands refused, a
// second after the files had all moved.
constexpr int ReportIntervalMs = 40;

} // namespace

// What the worker reported last, kept for the window to take. At most one
// showing is queued or pausing at a time (queued); the worker asks for
// another only once the window has caught up, and the pause ends with the
// latest report shown, so that a file that takes long is shown while it does.
struct RunProgressDialog::LatestReport {
    QMutex mutex;
    RunProgress progress;
    quint64 number = 0; // of reports made so far
    bool queued = false;
};

RunProgressDialog::RunProgressDialog(const QString& title, bool countsBytes, QWidget* parent)
    : QProgressDialog(parent), m_countsBytes(countsBytes) {
    setObjectName(QStringLiteral("runProgressDialog"));
    setWindowTitle(title);
    // Not modal: a modal progress dialog handles pending events inside
    // setValue(). The command guard keeps the window's commands out of reach
    // instead.
    setWindowModality(Qt::NonModal);
    setCancelButtonText(tr("ｷｬﾝｾﾙ"));
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(420);
    setLabelText(title);
    setMinimumDuration(ShowAfterMs);
    m_latest = std::make_shared<LatestReport>();
    m_pause.setSingleShot(true);
    m_pause.setInterval(ReportIntervalMs);
    connect(&m_pause, &QTimer::timeout, this, &RunProgressDialog::showLatest);
    // The count starts here, and with it the timer that shows the dialog
    // if the run is still going after ShowAfterMs.
    setValue(0);
}

void RunProgressDialog::showProgress(const RunProgress& progress) {
    const QLocale locale;
    // The total chooses the plural form: "1 of 1 file".
    const QString files =
        tr("%1 / %Ln ﾌｧｲﾙ", nullptr, progress.filesTotal).arg(locale.toString(progress.filesDone));
    const QString bytes = m_countsBytes
                              ? tr("%1   %2 / %3")
                                    .arg(files, locale.formattedDataSize(progress.bytesDone),
                                         locale.formattedDataSize(progress.bytesTotal))
                              : files;
    setLabelText(bytes + QLatin1Char('\n') + fileNamePart(progress.currentFile));
    // The bar counts files, or bytes for copies. Its range is an int: bytes
    // are counted in units of a power of two large enough that the total
    // fits, so that a copy of many terabytes still fills the bar evenly.
    qint64 total = m_countsBytes ? progress.bytesTotal : progress.filesTotal;
    qint64 done = m_countsBytes ? progress.bytesDone : progress.filesDone;
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    total >>= shift;
    done >>= shift;
    setMaximum(int(qMax<qint64>(total, 1)));
    setValue(int(qBound<qint64>(0, done, total)));
}

RunProgressDialog* RunProgressDialog::start(std::shared_ptr<BackgroundRun> run,
                                            const QString& title, QWidget* parent,
                                            Finished finished) {
    auto* dialog = new RunProgressDialog(title, run->countsBytes(), parent);
    dialog->m_run = run;
    connect(dialog, &QProgressDialog::canceled, dialog, [dialog] { dialog->m_run->requestStop(); });

    // Called on the worker. The dialog outlives the work (it goes only once
    // the watcher has seen the end), and a report still queued when it goes
    // is dropped with it.
    run->setProgressCallback([dialog, latest = dialog->m_latest](const RunProgress& progress) {
        QMutexLocker lock(&latest->mutex);
        latest->progress = progress;
        ++latest->number;
        if (std::exchange(latest->queued, true))
            return;
        lock.unlock();
        QMetaObject::invokeMethod(dialog, &RunProgressDialog::showLatest, Qt::QueuedConnection);
    });

    dialog->m_work = runThenCallback(
        dialog, [run] { run->work(); },
        [dialog, finished = std::move(finished)](const AsyncResult<void>& result) {
            dialog->m_run->setProgressCallback({});
            dialog->hide();
            dialog->deleteLater();
            finished(result.error);
        });
    return dialog;
}

void RunProgressDialog::showLatest() {
    RunProgress progress;
    {
        QMutexLocker lock(&m_latest->mutex);
        if (m_latest->number == m_shownReport) {
            m_latest->queued = false; // the next report asks again
            return;
        }
        progress = m_latest->progress;
        m_shownReport = m_latest->number;
    }
    if (!wasCanceled())
        showProgress(progress);
    m_pause.start();
}

void RunProgressDialog::stopAndWait() {
    m_run->requestStop();
    m_work.waitForFinished();
}

} // namespace velkar
