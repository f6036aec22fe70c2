#pragma once

// The commands on the job as a whole: gathering pictures through the file
// and folder dialogs and by drops, opening and saving data files, loading
// destination files, moving and copying the assigned files, and separating
// the assigned files from the others. Each brings the window up to date
// afterwards through the sorting console, the menus and the palette. A
// command that would replace a job with assignments not yet saved asks
// first (Window::beforeReplacing); a run ends with its summary (RunSummary).
//
// Each holds the command guard while it works. A drop is gathered, and a data
// file read and its files checked (DataFileOpening), on a worker thread, and
// the job takes the result only once the worker is through, so that Esc can
// cancel either and leave the job as it was; moving, copying and undoing work
// on a worker thread under a progress dialog, and end on one path: the job
// and the window brought up to date, the desktop's thumbnails after the files
// (RunThumbnails), the undo item, the errors. All of them hold the guard
// until they are done, after the command itself has returned.

#include "app/CommandGuard.h"
#include "app/ErrorReport.h"
#include "core/DataFile.h"
#include "sorting/FileGatherer.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QShortcut;
class QWidget;

namespace velkar {

class DataFileOpening;
class FileDialogs;
class FileOps;
class JobModel;
class JournaledRun;
class MainMenus;
class PaletteController;
class ProgramPaths;
class RunProgressDialog;
struct RunResult;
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
        // Asked before the job is replaced; see UnsavedAssignments.
        std::function<void(bool offerAdd, std::function<void(bool add)> proceed)> beforeReplacing;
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
    // A folder from the folder dialog, gathered as a drop of it is, with or
    // without its subfolders as the dialog's check box says; the check box
    // opens as it was last left (see setSubfoldersChoice).
    void openFolder();
    // The folder dialog's subfolder check box as the settings file left it.
    void setSubfoldersChoice(bool subfolders) { m_subfolders = subfolders; }
    // The paths the desktop dropped on the window, in its order. A lone
    // data file opens at once; anything else is gathered on a worker, and
    // the job takes the result when the gather is through.
    void gatherDroppedFiles(const QStringList& paths);
    // Whether a gather is under way; cancelGathering() ends it with the job
    // left as it was before the drop (Esc does the same).
    bool isGathering() const { return m_gather != nullptr; }
    void cancelGathering();
    // Whether a data file is being read; cancelLoading() drops the reading
    // with the job left as it was (Esc does the same).
    bool isLoading() const;
    void cancelLoading();
    // Asks for a data file, a destination file or a number file and opens
    // it as what its extension says.
    void openDataFile();
    // To the job's data file, or asking for one when the job has none.
    void save();
    void saveAs();
    // Writes the job to its data file on a worker, behind the guard; then
    // runs afterSaved. A failure is reported, and afterSaved not run.
    void saveInBackground(std::function<void()> afterSaved = {});
    // Saves as save() does, asking for a name when the job has none, then
    // runs then; not when the name is cancelled or the writing fails.
    void saveThen(std::function<void()> then);
    void moveAssignedFiles();
    void copyAssignedFiles();
    // Takes the last move or copy run back.
    void undoLastRun();
    // Assigned files first, then the others; the view goes to the first.
    void separateFiles();

    // The data file the program starts with: the default data file beside
    // the program when one exists, otherwise a ".KVX" file named by the
    // first argument. It is read as loadDataFile() reads; errors are
    // reported and the start goes on. done is called once the job has it, or
    // has been left as it was.
    void openStartupDataFile(const QStringList& arguments, std::function<void()> done);
    // Completes a run that was cut short last time (see RunRecovery) on a
    // worker, holding the guard; then, back on the window thread, reports
    // its errors and calls then with the report, whose message is for the
    // caller to show.
    void recoverInterruptedRun(std::function<void(const RecoveryReport&)> then);
    // Reads the data file on a worker, under the guard, and has the job
    // take it once it is read; returns at once.
    void loadDataFile(const QString& path);
    // Reads a destination file on a worker, under the guard, and has the
    // job take its destinations, settings and options; returns at once.
    void loadDestinationFile(const QString& path);

    // The check of which listed files a data file's entries still name,
    // called on the worker that reads the data file; the system's unless a
    // test sets another (one that waits, say).
    void setFileExistsCheck(std::function<bool(const QString&)> check);

    // Stops a gather, a load or a run under way, for a window that goes
    // away; waits for the worker of a gather or a run, which use the job.
    void stopWork();

signals:
    // Files joined the job: a gather, the file dialog's, a drop, a data
    // file opened. replaced when gathered files replaced the job's files,
    // not added to them (a data file keeps its own current file). Sent
    // after the job took them and before the view goes to its file.
    void filesGathered(bool replaced);

private:
    struct Gather;
    struct DestinationLoad;

    // A drop's gather: addToJob adds the files found to the job whatever
    // the add option says; subfolders, when given, searches the folders'
    // subfolders or not whatever the recursive option says.
    void gather(const QStringList& paths, bool addToJob, std::optional<bool> subfolders);
    void takeChosenFiles(const QStringList& chosen, bool addToJob);
    // Asks for the name of the data file to save to; false when cancelled.
    bool nameDataFile();
    void acceptGathered(const GatheredFiles& found, const DestinationFilesRead& destinations,
                        bool addToJob);
    void transferAssignedFiles(TransferMode mode);
    void startUndo(UndoPlan plan, CommandGuard::Hold hold);
    // Every run, prepared, goes through these two: its work on a worker
    // under the progress dialog titled title, holding the guard, then its
    // end on the window thread.
    void startRun(std::shared_ptr<JournaledRun> run, const QString& title, CommandGuard::Hold hold);
    void finishRun(std::shared_ptr<JournaledRun> run, std::exception_ptr failure);
    // undoable: how many files an undo can take back, where the run that
    // just ended could tell; otherwise the run journal is read for it.
    void updateUndoItem(std::optional<int> undoable = std::nullopt);
    void setUndoItem(bool available);
    void showPositionAfterRun(int index);
    // The run's summary in the message panel; see RunSummary.
    void showRunSummary(const RunResult& result);
    // The job takes what destination files left, if any was there.
    void takeDestinations(const DestinationFilesRead& read);
    void applyLoadedDestinations();
    void saveDataFileOfRun(const QString& path);

    QWidget* m_widget;
    JobModel& m_job;
    const ProgramPaths& m_paths;
    StatusSink& m_status;
    CommandGuard& m_guard;
    ErrorReport m_errorReport;
    std::function<void(const QString&)> m_updateTitle;
    std::function<void(const QString&)> m_showNotice;
    std::function<void(bool, std::function<void(bool)>)> m_beforeReplacing;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<FileOps> m_fileOps;
    SortingConsole& m_console;
    MainMenus& m_menus;
    PaletteController& m_palette;
    QString m_proposedDataFile; // the name the save dialog proposes
    bool m_subfolders = true;   // the folder dialog's check box
    QString m_lastFolder;       // the folder dialog's last choice

    std::unique_ptr<Gather> m_gather;
    std::unique_ptr<DestinationLoad> m_destinationLoad;
    QShortcut* m_cancelWork;
    std::unique_ptr<DataFileOpening> m_opening;
    QPointer<RunProgressDialog> m_run;
    CommandGuard::Hold m_runHold;
    int m_undoItemRequest = 0;
};

} // namespace velkar
