#include "app/RunProgressDialog.h"

#include "sorting/BackgroundRun.h"
#include "util/PathRules.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace velkar {

namespace {

// How long a run may take before its dialog appears.
constexpr int ShowAfterMs = 400;
// A copy reports its bytes many times per file; those of one file reach the
// window at most this often, so that a large file does not flood it. Each
// new file is reported at once: a slow one shows as the file at hand.
constexpr int ByteReportIntervalMs = 40;

} // namespace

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
    // The count starts here, and with it the timer that shows the dialog
    // if the run is still going after ShowAfterMs.
    setValue(0);
}

void RunProgressDialog::showProgress(const RunProgress& progress) {
    const QLocale locale;
    const QString files =
        tr("%1 / %2 ﾌｧｲﾙ")
            .arg(locale.toString(progress.filesDone), locale.toString(progress.filesTotal));
    const QString bytes = m_countsBytes
                              ? tr("%1   %2 / %3")
                                    .arg(files, locale.formattedDataSize(progress.bytesDone),
                                         locale.formattedDataSize(progress.bytesTotal))
                              : files;
    setLabelText(bytes + QLatin1Char('\n') + fileNamePart(progress.currentFile));
    // The bar counts kilobytes for copies (an int holds 2 TB of them) and
    // files otherwise.
    const qint64 total = m_countsBytes ? progress.bytesTotal / 1024 : progress.filesTotal;
    const qint64 done = m_countsBytes ? progress.bytesDone / 1024 : progress.filesDone;
    setMaximum(int(qMax<qint64>(total, 1)));
    setValue(int(qMin(done, total)));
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
    run->setProgressCallback([dialog, lastFile = QString(), lastDone = -1,
                              sinceSent = QElapsedTimer()](const RunProgress& progress) mutable {
        const bool sameFile = progress.filesDone == lastDone && progress.currentFile == lastFile;
        if (sameFile && sinceSent.isValid() && !sinceSent.hasExpired(ByteReportIntervalMs))
            return;
        lastFile = progress.currentFile;
        lastDone = progress.filesDone;
        sinceSent.start();
        QMetaObject::invokeMethod(
            dialog,
            [dialog, progress] {
                if (!dialog->wasCanceled())
                    dialog->showProgress(progress);
            },
            Qt::QueuedConnection);
    });

    connect(&dialog->m_watcher, &QFutureWatcherBase::finished, dialog,
            [dialog, finished = std::move(finished)] {
                const std::exception_ptr failure = dialog->m_watcher.result();
                dialog->m_run->setProgressCallback({});
                dialog->hide();
                dialog->deleteLater();
                finished(failure);
            });
    dialog->m_watcher.setFuture(QtConcurrent::run([run]() -> std::exception_ptr {
        try {
            run->work();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    }));
    return dialog;
}

void RunProgressDialog::stopAndWait() {
    m_run->requestStop();
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

} // namespace velkar
