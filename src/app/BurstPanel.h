#pragma once

// The status bar's panel for the current picture's place in its burst
// ("連写 3/8"): the user sorting a burst sees how far through it they are
// and where it ends. Empty and hidden for a picture in no burst, so that
// the bar of a job without bursts looks as it always did.

#include <QLabel>

namespace velkar {

class BurstTracker;
class JobModel;

class BurstPanel : public QLabel {
    Q_OBJECT
public:
    BurstPanel(const JobModel& job, const BurstTracker& bursts, QWidget* parent = nullptr);

    // Shows the current picture's place, as far as the bursts are known.
    void refresh();

private:
    const JobModel& m_job;
    const BurstTracker& m_bursts;
};

} // namespace velkar
