#pragma once

// A clock that tests move by hand.

#include "util/Clock.h"

namespace velkar::test {

class ManualClock : public Clock {
public:
    qint64 nowMs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 0;
};

} // namespace velkar::test
