#pragma once

// Measures the benchmarks of picture stepping share: percentiles of timings,
// the resident size of this process, and waiting while events are handled.

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace velkar::bench {

inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// A field of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:"), -1 when
// it cannot be read.
inline long residentKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Sets the peak resident size back to the present one.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Handles events for ms milliseconds, as a person waiting between two keys
// leaves the window to its work: the window thread sleeps until an event or
// the time comes. (processEvents with a time returns as soon as no event is
// waiting, so a loop around it would keep a core busy that the decoders
// need.) Benchmarks only: the program itself never runs events inside an
// event.
inline void waitMs(int ms) {
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events until done() holds, looking every millisecond: a start
// completes an interrupted run on a worker, and the window takes commands
// only once it is through.
inline void waitUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

} // namespace velkar::bench
