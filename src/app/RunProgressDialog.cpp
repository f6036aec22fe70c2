#include "app/RunProgressDialog.h"

#include "sorting/BackgroundRun.h"
#include "util/PathRules.h"

#include <QEventLoop>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

namespace velkar {

namespace {

// How long a run may take before its dialog appears.
constexpr int ShowAfterMs = 400;

// The worker's latest progress, handed to the window thread. A report is
// posted only when the one before has been shown, so that a run of many
// small files does not flood the window with events: the window shows the
// newest state whenever it gets to it.
class ProgressMailbox {
public:
    void put(const RunProgress& progress) {
        const QMutexLocker lock(&m_mutex);
        m_latest = progress;
    }
    RunProgress take() {
        const QMutexLocker lock(&m_mutex);
        m_posted.store(false);
        return m_latest;
    }
    // True for the caller that is to post the next report.
    bool claimPost() { return !m_posted.exchange(true); }

private:
    QMutex m_mutex;
    RunProgress m_latest;
    std::atomic<bool> m_posted{false};
};

} // namespace

RunProgressDialog::RunProgressDialog(const QString& title, bool countsBytes, QWidget* parent)
    : QProgressDialog(parent), m_countsBytes(countsBytes) {
    setObjectName(QStringLiteral("runProgressDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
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
    QString text =
        tr("%1 / %2 ﾌｧｲﾙ")
            .arg(locale.toString(progress.filesDone), locale.toString(progress.filesTotal));
    if (m_countsBytes)
        text += QStringLiteral("   ") + locale.formattedDataSize(progress.bytesDone) +
                QStringLiteral(" / ") + locale.formattedDataSize(progress.bytesTotal);
    text += QLatin1Char('\n') + fileNamePart(progress.currentFile);
    setLabelText(text);
    // The bar counts kilobytes for copies (an int holds 2 TB of them) and
    // files otherwise.
    const qint64 total = m_countsBytes ? progress.bytesTotal / 1024 : progress.filesTotal;
    const qint64 done = m_countsBytes ? progress.bytesDone / 1024 : progress.filesDone;
    setMaximum(int(qMax<qint64>(total, 1)));
    setValue(int(qMin(done, total)));
}

void RunProgressDialog::execute(BackgroundRun& run, const QString& title, QWidget* parent) {
    RunProgressDialog dialog(title, run.countsBytes(), parent);
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&run] { run.requestStop(); });

    const auto mailbox = std::make_shared<ProgressMailbox>();
    const QPointer<RunProgressDialog> receiver(&dialog);
    run.setProgressCallback([mailbox, receiver](const RunProgress& progress) {
        mailbox->put(progress);
        if (!mailbox->claimPost())
            return;
        QMetaObject::invokeMethod(
            receiver,
            [mailbox, receiver] {
                if (receiver && !receiver->wasCanceled())
                    receiver->showProgress(mailbox->take());
            },
            Qt::QueuedConnection);
    });

    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&run, &failure] {
        try {
            run.work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    run.setProgressCallback({});
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace velkar
