#pragma once

// The key legend beside the picture: which letter gives which destination
// ("F  flowers"), and Delete the trash, so that a new user sees the keys
// without opening a menu. It docks at the right of the window and never
// takes the keyboard: the keys stay with the destination box.
//
// The View menu's check item shows and hides it. Until the user chooses, it
// shows itself while the job holds fewer than HandfulOfAssignments assigned
// files, and steps aside once the user has shown that the keys are known;
// a choice made in the menu holds from then on.

#include <QDockWidget>
#include <optional>

class QAction;
class QGridLayout;
class QLabel;

namespace velkar {

class JobModel;

class KeyLegend : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int HandfulOfAssignments = 5;

    // toggle: the View menu's checkable item; it follows the legend.
    KeyLegend(JobModel& job, QAction* toggle, QWidget* parent = nullptr);

    // The rows shown, "F flowers", in the order of the destination list.
    QStringList rows() const;
    // Whether the legend is wanted: the user's choice, or else the default
    // for the job's assignments. It is shown when wanted and there is a key
    // to list.
    bool wanted() const;

private:
    void rebuild();
    void updateShown();

    JobModel& m_job;
    QAction* m_toggle;
    std::optional<bool> m_userChoice;
    QWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_title = nullptr;
};

} // namespace velkar
