/*
 * Carries out the progress reports declared in JpegProgress.h. start() clears the state of the
 * previous decode and sends the starting report. monitor() drops libjpeg's calls until IntervalMs
 * has passed and the percentage has moved, and keeps any exception a report throws. end() sends
 * the ending report and then raises that kept exception.
 */
#include "images/JpegProgress.h"

#include <cmath>
#include <utility>

namespace velkar {

JpegProgress::JpegProgress(const Clock& clock, Report report)
    : m_clock(clock), m_report(std::move(report)) {}

void JpegProgress::start() {
    m_timeNoted = false;
    m_notedMs = 0;
    m_lastPercent = 0;
    m_failure = nullptr;
    if (m_report)
        m_report(ProgressStage::Starting, 0);
}

void JpegProgress::monitor(long passCounter, long passLimit, int completedPasses,
                           int totalPasses) noexcept {
    const qint64 now = m_clock.nowMs();
    if (!m_timeNoted) {
        m_timeNoted = true;
        m_notedMs = now;
        return;
    }
    if (now - m_notedMs < IntervalMs)
        return;
    m_notedMs = now;
    // m_lastPercent starts at 0, so a decode still at 0 % after the first interval sends no
    // running report.
    const int percent = percentDone(passCounter, passLimit, completedPasses, totalPasses);
    if (percent == m_lastPercent)
        return;
    // The percentage is noted even when nothing is reported. After a report has thrown, no further
    // running reports are sent.
    m_lastPercent = percent;
    if (!m_report || m_failure)
        return;
    try {
        m_report(ProgressStage::Running, percent);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void JpegProgress::end(bool succeeded) {
    if (m_report)
        m_report(ProgressStage::Ending, succeeded ? 100 : 0);
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

int JpegProgress::percentDone(long passCounter, long passLimit, int completedPasses,
                              int totalPasses) {
    if (passLimit <= 0 || totalPasses <= 0)
        return 0;
    // Example: 50 of 200 units in the second of three passes gives (0.25 + 1) * 100 / 3 = 41.67,
    // reported as 41.
    const double done =
        (double(passCounter) / double(passLimit) + completedPasses) * 100.0 / totalPasses;
    // A negative counter or pass count gives 0 instead of a negative percentage.
    if (!(done > 0.0))
        return 0;
    return done >= 100.0 ? 100 : int(std::floor(done));
}

} // namespace velkar
