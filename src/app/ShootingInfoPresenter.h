#pragma once

// Shows the current picture's shooting information: its date taken in the
// status bar, always, and the whole of it in the panel over the picture
// while View > Shooting information is on, from picture to picture until it
// is turned off. The information comes from the cache; the current
// picture's and the next few are asked for at once, so that the panel is
// filled by the time the next key comes.

#include <QObject>

class QAction;
class QLabel;

namespace velkar {

class JobModel;
class PictureArea;
class ShootingInfoCache;

class ShootingInfoPresenter : public QObject {
    Q_OBJECT
public:
    ShootingInfoPresenter(JobModel& job, ShootingInfoCache& infos, PictureArea* area,
                          QLabel* dateLabel, QAction* toggle, QObject* parent = nullptr);

    // Shows what is known of the current picture now, and asks for what is
    // not.
    void refresh();

private:
    JobModel& m_job;
    ShootingInfoCache& m_infos;
    PictureArea* m_area;
    QLabel* m_dateLabel;
    QAction* m_toggle;
};

} // namespace velkar
