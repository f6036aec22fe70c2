/*
 * Shows the current job row's burst place as "連写 position/size". It reads the place from the
 * tracker once when built and again on each burstsChanged, and clears and hides itself when the
 * row is in no burst.
 */
#include "app/BurstPanel.h"

#include "app/BurstTracker.h"
#include "core/JobModel.h"

namespace velkar {

BurstPanel::BurstPanel(const JobModel& job, const BurstTracker& bursts, QWidget* parent)
    : QLabel(parent), m_job(job), m_bursts(bursts) {
    setObjectName(QStringLiteral("burstPanel"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    connect(&m_bursts, &BurstTracker::burstsChanged, this, &BurstPanel::refresh);
    refresh();
}

void BurstPanel::refresh() {
    // With no current row, a default BurstPlace stands in, so the panel hides just as it does for
    // a picture outside any burst.
    const BurstPlace place =
        m_job.hasCurrent() ? m_bursts.placeOf(m_job.currentIndex()) : BurstPlace();
    if (!place.inBurst()) {
        clear();
        hide();
        return;
    }
    setText(tr("連写 %1/%2").arg(place.position).arg(place.size));
    show();
}

} // namespace velkar
