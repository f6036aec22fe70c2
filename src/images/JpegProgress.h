#pragma once

// Turns libjpeg's progress monitor into the three reports the window follows
// while a picture is decoded: starting once, running at most twice a second
// and only when the percentage changed, ending once (also after a failure).

#include "util/Clock.h"

#include <atomic>
#include <exception>
#include <functional>

namespace velkar {

enum class ProgressStage { Starting = 0, Running = 1, Ending = 2 };

class JpegProgress {
public:
    using Report = std::function<void(ProgressStage stage, int percent)>;

    // How long the monitor stays quiet between two running reports.
    static constexpr qint64 IntervalMs = 500;

    JpegProgress(const Clock& clock, Report report);

    // Starting report, percentage 0; forgets the previous decoding.
    void start();
    // One call of libjpeg's progress monitor. The first call only notes the
    // time; a later one at least IntervalMs after the noted time notes the
    // time again and reports the percentage when it changed. Never throws: it
    // runs inside libjpeg, so a failing report is kept and raised by end().
    void monitor(long passCounter, long passLimit, int completedPasses, int totalPasses) noexcept;
    // A decode fed by this monitor stops at libjpeg's next call of it once
    // *flag is set (null: never); the flag must outlive the decode.
    void setCancelFlag(const std::atomic_bool* flag) { m_cancelFlag = flag; }
    bool cancelled() const noexcept { return m_cancelFlag && m_cancelFlag->load(); }
    const std::atomic_bool* cancelFlag() const noexcept { return m_cancelFlag; }

    // Ending report: 100 after a successful decoding, 0 after a failed one.
    // Then raises what a running report threw, if anything.
    void end(bool succeeded);

    // Whole part of (passCounter / passLimit + completedPasses) * 100 /
    // totalPasses, kept within 0..100; 0 when libjpeg gives no limits yet.
    static int percentDone(long passCounter, long passLimit, int completedPasses, int totalPasses);

private:
    const Clock& m_clock;
    Report m_report;
    bool m_timeNoted = false;
    qint64 m_notedMs = 0;
    int m_lastPercent = 0;
    std::exception_ptr m_failure;
    const std::atomic_bool* m_cancelFlag = nullptr;
};

} // namespace velkar
