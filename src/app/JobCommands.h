#pragma once

// The commands on the job as a whole: gathering pictures through the file
// dialog and by drops, opening and saving data files, loading destination
// files, moving and copying the assigned files, and separating the assigned
// files from the others. Each brings the window up to date afterwards
// through the sorting console, the menus and the palette.
//
// Each holds the command guard while it works. A drop is gathered on a
// worker thread and taken into the job only once the gather is through, so
// that Esc can cancel it and leave the job as it was; moving, copying and
// undoing work on a worker thread under a progress dialog. Both hold the
// guard until they are done, after the command itself has returned.

#include "app/CommandGuard.h"
#include "app/ErrorReport.h"
#include "sorting/FileGatherer.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class QShortcut;
class QWidget;

namespace velkar {

class FileDialogs;
class FileOps;
class JobModel;
class MainMenus;
class PaletteController;
class ProgramPaths;
class RunProgressDialog;
class SortingConsole;
class StatusSink;
enum class TransferMode;

class JobCommands : public QObject {
    Q_OBJECT
public:
    // What the commands need of the window they work in.
    struct Window {
        QWidget* widget; // the parent of dialogs, and of the commands
        JobModel& job;
        const ProgramPaths& paths;
        StatusSink& status;
        CommandGuard& guard;
        ErrorReport errorReport;
        // The caption for the job's data file ("" for none).
        std::function<void(const QString& dataFile)> updateTitle;
        // A message that must stay in the message panel past the decoding
        // of the picture shown.
        std::function<void(const QString& text)> showNotice;
    };

    JobCommands(Window window, std::shared_ptr<FileDialogs> fileDialogs, SortingConsole& console,
                MainMenus& menus, PaletteController& palette);
    ~JobCommands() override;

    // The file layer the runs work through, the window's; set before any
    // run.
    void setFileOps(std::shared_ptr<FileOps> ops) { m_fileOps = std::move(ops); }

    // The file dialog's pictures replace the file list, or in add mode are
    // added to it; the view goes to the first file of the whole list.
    void selectFiles();
    // The paths the desktop dropped on the window, in its order. A lone
    // data file opens at once; anything else is gathered on a worker, and
    // the job takes the result when the gather is through.
    void gatherDroppedFiles(const QStringList& paths);
    // Whether a gather is under way; cancelGathering() ends it with the job
    // left as it was before the drop (Esc does the same).
    bool isGathering() const { return m_gather != nullptr; }
    void cancelGathering();
    // Asks for a data file, a destination file or a number file and opens
    // it as what its extension says.
    void openDataFile();
    // To the job's data file, or asking for one when the job has none.
    void save();
    void saveAs();
    void moveAssignedFiles();
    void copyAssignedFiles();
    // Takes the last move or copy run back.
    void undoLastRun();
    // Assigned files first, then the others; the view goes to the first.
    void separateFiles();

    // The data file the program starts with: the default data file beside
    // the program when one exists, otherwise a ".KVX" file named by the
    // first argument. Errors are reported and the start goes on.
    void openStartupDataFile(const QStringList& arguments);
    // Completes a run that was cut short last time (see RunRecovery) on a
    // worker, holding the guard; then, back on the window thread, reports
    // its errors and calls then with the report, whose message is for the
    // caller to show.
    void recoverInterruptedRun(std::function<void(const RecoveryReport&)> then);
    void loadDataFile(const QString& path);
    void loadDestinationFile(const QString& path);

    // Stops a gather or a run under way and waits for its worker, for a
    // window that goes away.
    void stopWork();

private:
    struct Gather;

    void acceptGathered(const GatheredFiles& found);
    void transferAssignedFiles(TransferMode mode);
    void updateUndoItem();
    void setUndoItem(bool available);
    void startUndo(UndoPlan plan, CommandGuard::Hold hold);
    void showPositionAfterRun(int index);
    void applyLoadedDestinations();
    void saveDataFile(const QString& path);

    QWidget* m_widget;
    JobModel& m_job;
    const ProgramPaths& m_paths;
    StatusSink& m_status;
    CommandGuard& m_guard;
    ErrorReport m_errorReport;
    std::function<void(const QString&)> m_updateTitle;
    std::function<void(const QString&)> m_showNotice;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<FileOps> m_fileOps;
    SortingConsole& m_console;
    MainMenus& m_menus;
    PaletteController& m_palette;
    QString m_proposedDataFile; // the name the save dialog proposes

    std::unique_ptr<Gather> m_gather;
    QShortcut* m_cancelGathering;
    QPointer<RunProgressDialog> m_run;
    CommandGuard::Hold m_runHold;
    int m_undoItemRequest = 0;
};

} // namespace velkar
