#pragma once

// The main window: the top panel with the destination box and the file box,
// the picture area, the status bar and the menus. It owns the job and the
// pieces that work on it (the menus, the sorting console, the job commands
// and the palette's controller), wires them to one another, and takes care
// of what belongs to the window itself: the status panels, the title, the
// command guard's greying, start-up, closing with AutoSave or the question
// about assignments not yet saved (UnsavedAssignments), the dialogs of the
// Settings and Help menus, and the external viewer and editor.

#include "app/CommandGuard.h"
#include "app/ComparisonView.h"
#include "app/ErrorReport.h"
#include "core/JobModel.h"
#include "core/JobOrder.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "platform/PlatformServices.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;

namespace velkar {

class FileOps;
class HelpViewer;
class JobCommands;
class MainMenus;
class OverviewView;
class PaletteController;
class PictureArea;
class SortingConsole;
class UnsavedAssignments;
class AboutDialog;
class FileDropTarget;
class DestinationDialog;
class BehaviourDialog;
class JobOrdering;
class BurstTracker;
class ShootingInfoCache;
class TimeShiftDialog;
class VideoPlayer;

class MainWindow : public QMainWindow, public StatusSink {
    Q_OBJECT
public:
    MainWindow(const ProgramPaths& paths, const QStringList& arguments, PlatformServices services,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: the settings (from the settings file, or from an ".INI"
    // file named as the only argument), the palette when number-send mode is
    // on, the window shown, and then the default data file or a data file
    // named as the first argument. Other arguments (pictures and folders,
    // as a file manager passes them) are then gathered as a drop of the
    // same names would be.
    void start();
    // Shows a notice about the start itself (the single-instance guard could
    // not work, say) in the message panel, after what the start put there,
    // once the start's data file is open.
    void showStartNotice(const QString& text);

    // The settings file a start with these arguments reads: an ".INI" file
    // named as the only argument, else the program's own.
    static QString settingsFileFor(const ProgramPaths& paths, const QStringList& arguments);

    // Names that a later start of the program handed over: gathered as a
    // drop. While the window is busy or a modal dialog is open, where a drop
    // could not reach it, they wait and are gathered once it is free again.
    void gatherHandedOverFiles(const QStringList& paths);

    // The check every command passes; see CommandGuard.
    CommandGuard& commandGuard() { return m_guard; }
    bool commandsEnabled() const { return !m_guard.isBusy(); }
    // Free, and no names handed over waiting to be gathered.
    bool isIdle() const { return !m_guard.isBusy() && m_handedOver.isEmpty(); }

    JobModel& job() { return m_job; }
    const JobModel& job() const { return m_job; }
    const ProgramPaths& paths() const { return m_paths; }

    // StatusSink: the three panels of the status bar.
    void setPanelText(Panel panel, const QString& text) override;
    QString panelText(Panel panel) const override;
    // Shows a text in the message panel that must stay there: the picture
    // still waiting for its first drawing is decoded first, as the end of a
    // decoding empties the panel.
    void showNotice(const QString& text);

    // The standard error report.
    void reportError(const QString& text);

    // The caption and the application title for the job's data file ("" for
    // none).
    void updateTitle(const QString& dataFile);
    QString applicationTitle() const { return m_applicationTitle; }

    // The file layer that moves, copies, undoes and completes a run cut
    // short; the system's unless a test sets another.
    void setFileOps(std::shared_ptr<FileOps> ops);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // AutoSave at close: writes the job on a worker, then closes.
    void saveThenClose();
    void createWidgets();
    void createPieces();
    void connectCommands();
    // Gathers the names handed over that wait, while the window is free.
    void gatherWaitingNames();
    // Runs a command through the guard and the standard error report.
    void runCommand(const std::function<void()>& command);
    // The window while the guard is busy: menus greyed, the two boxes
    // hidden, drops refused, closing refused.
    void showBusy(bool busy);
    // The file box's largest width from the settings (FileMaxWidth).
    void fitFileBox();
    void placePalette();
    // Size, position and maximised state: the last close's, or a first
    // start's; see WindowGeometry.
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void setNumberSendMode(bool on);
    void editDestinations();
    void setBehaviour(bool asRename, int scale);
    void openInViewer();
    void editDataFile();
    void showHelp(const QString& anchor);
    // F6: the overview in place of the picture, and back.
    void setOverviewShown(bool shown);
    // View > Sort: the job in the chosen order, the choice remembered.
    void setJobOrder(JobOrder order);
    // The order's radio item checked.
    void markJobOrder(JobOrder order);
    // View > Adjust time taken, for the current picture's camera.
    void adjustTimeTaken();
    // The compare view and the burst survey: the view that keeps the best of
    // a burst in place of the single picture. The mode in force again, or
    // None, leaves to the single view on the picture that had the keys.
    void createComparison();
    void showComparison(ComparisonView::Mode mode);
    // The menu's marks and greying for the mode in force.
    void markComparison();

    ProgramPaths m_paths;
    QStringList m_arguments;
    PlatformServices m_services;
    // The one file layer of the window, handed to every run.
    std::shared_ptr<FileOps> m_fileOps;
    ErrorReport m_errorReport;
    JobModel m_job;
    QString m_applicationTitle;
    CommandGuard m_guard;
    QList<QStringList> m_handedOver; // names handed over, waiting to be gathered
    bool m_starting = false;         // the start's data file is being opened
    bool m_savedForClose = false;    // AutoSave wrote the job for this close
    QStringList m_startNotices;      // what the start has to say once it has

    QWidget* m_topPanel = nullptr;
    QComboBox* m_destinationBox = nullptr;
    QComboBox* m_fileBox = nullptr;
    PictureArea* m_pictureArea = nullptr;
    OverviewView* m_overview = nullptr;
    ComparisonView* m_comparison = nullptr;
    VideoPlayer* m_videoPlayer = nullptr;
    QLabel* m_statusPanels[3] = {nullptr, nullptr, nullptr};
    FileDropTarget* m_fileDrop = nullptr;

    MainMenus* m_menus = nullptr;
    SortingConsole* m_console = nullptr;
    PaletteController* m_palette = nullptr;
    JobCommands* m_commands = nullptr;
    std::unique_ptr<UnsavedAssignments> m_unsaved;

    AboutDialog* m_aboutBox = nullptr;
    BehaviourDialog* m_behaviourDialog = nullptr;
    DestinationDialog* m_destinationDialog = nullptr;
    HelpViewer* m_helpViewer = nullptr;
    TimeShiftDialog* m_timeShiftDialog = nullptr;

    QLabel* m_takenLabel = nullptr;
    ShootingInfoCache* m_infos = nullptr;
    JobOrdering* m_ordering = nullptr;
    BurstTracker* m_bursts = nullptr;
    bool m_adjustingTime = false; // the cameras are being read for it
};

} // namespace velkar
