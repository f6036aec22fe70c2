#pragma once

// A run over many files (move, copy, undo) in three steps: prepare() on the
// window thread takes what it needs from the job, work() goes through the
// files on a worker thread and touches neither the job nor any widget, and
// finish() brings the job up to date on the window thread again. While
// work() runs, requestStop() (from any thread) makes it stop after the file
// at hand, and it reports its progress through the callback, on its own
// thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>

namespace velkar {

struct RunProgress {
    int filesDone = 0;
    int filesTotal = 0;
    QString currentFile;   // the path being worked on; "" once all are through
    qint64 bytesDone = 0;  // copies only: bytes written so far, of
    qint64 bytesTotal = 0; // the total size of the files to copy (0 otherwise)
};

class BackgroundRun {
public:
    using ProgressCallback = std::function<void(const RunProgress&)>;

    virtual ~BackgroundRun() = default;

    // Goes through the files; see above.
    virtual void work() = 0;
    // Whether the run counts bytes (a copy), for a progress display.
    virtual bool countsBytes() const { return false; }

    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

protected:
    // Runs a write to the run's journal. When it fails, its error joins
    // errors and stopped is set: without its journal a run killed from then
    // on could not be completed at the next start, so it stops before its
    // next file. Returns whether the write was made.
    static bool storeInJournal(const std::function<void()>& write, QStringList& errors,
                               bool& stopped);

    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void reportProgress(const RunProgress& progress) const {
        if (m_progress)
            m_progress(progress);
    }

private:
    std::atomic<bool> m_stop{false};
    ProgressCallback m_progress;
};

} // namespace velkar
