#pragma once

// The clock seam: a source of milliseconds that tests can drive by hand.

#include <QElapsedTimer>
#include <QtGlobal>

namespace velkar {

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

class SteadyClock : public Clock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

} // namespace velkar
