#pragma once

// The main window's menu bar, built in one place: the File, View, Settings,
// Advanced and Help menus with their captions, access keys and shortcuts;
// the check marks of the options, kept in step with the job; what the View
// and Advanced menus update each time they open; and the next-destination
// submenu, rebuilt from the destination list. The option toggles, the scale
// items and the status bar item act on the job and the window here; the
// main window connects every other command to the piece that carries it out.

#include "app/CommandGuard.h"
#include "core/JobModel.h"

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QMainWindow;
class QMenu;

namespace velkar {

class MainMenus : public QObject {
    Q_OBJECT
public:
    // Builds the menus into the window's menu bar. fileBox: the View menu's
    // commands need a current file, which is the one the file box shows.
    // The items that act here pass guard as every other command does.
    MainMenus(QMainWindow* window, JobModel& job, const QComboBox* fileBox, CommandGuard& guard);

    // A command of the menus by its object name ("actionMove").
    QAction* action(const QString& name) const;

    // The check marks of the options, the Advanced menu's visibility, the
    // status bar and the save-numbers item as the job's options say.
    void updateCheckMarks();
    // The AutoSave item is offered only while the job's data file is the
    // default one.
    void updateAutoSaveItem();
    // One entry per destination, the cancel entry first; the first entry
    // carries the check mark and Ctrl+T.
    void rebuildNextDestinationMenu();
    // Moves the check mark and Ctrl+T to the entry of destination index.
    void markNextDestination(int index);
    // The five top-level menus, greyed while the command guard is busy.
    void setMenusEnabled(bool enabled);

signals:
    // An entry of the next-destination submenu was chosen.
    void nextDestinationTriggered(int destinationIndex);

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);
    QAction* addToggle(QMenu* menu, const char* name, const QString& caption,
                       bool Options::*option);
    void createFileMenu();
    void createViewMenu();
    void createSettingsMenu();
    void createAdvancedMenu();
    void createHelpMenu();
    void updateViewMenu();
    void updateAdvancedMenu();

    QMainWindow* m_window;
    JobModel& m_job;
    CommandGuard& m_guard;
    const QComboBox* m_fileBox;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_orderMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_nextDestinationMenu = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_advancedMenu = nullptr;
    QMenu* m_scaleMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QActionGroup* m_scaleGroup = nullptr;
    QActionGroup* m_nextDestinationGroup = nullptr;
    // The marks shown before an item of the two groups was chosen, given
    // back when the guard refuses the choice.
    QAction* m_markedScale = nullptr;
    int m_markedDestination = -1;
};

} // namespace velkar
