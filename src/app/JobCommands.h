#pragma once

// The commands on the job as a whole: gathering pictures through the file
// dialog and by drops, opening and saving data files, loading destination
// files, moving and copying the assigned files, and separating the assigned
// files from the others. Each brings the window up to date afterwards
// through the sorting console, the menus and the palette.
//
// Gathering and opening take the busy lock. Moving, copying and undoing take
// it too, and work on a worker thread under a progress dialog.

#include "app/ErrorReport.h"
#include "sorting/RunRecovery.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace velkar {

class FileDialogs;
class JobModel;
class MainMenus;
class MainWindow;
class PaletteController;
class SortingConsole;
enum class TransferMode;

class JobCommands : public QObject {
    Q_OBJECT
public:
    JobCommands(MainWindow& window, std::shared_ptr<FileDialogs> fileDialogs,
                ErrorReport errorReport, SortingConsole& console, MainMenus& menus,
                PaletteController& palette);

    // The file dialog's pictures replace the file list, or in add mode are
    // added to it; the view goes to the first file of the whole list.
    void selectFiles();
    // The paths the desktop dropped on the window, in its order.
    void gatherDroppedFiles(const QStringList& paths);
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
    // Completes a run that was cut short last time (see RunRecovery); its
    // errors are reported, its message is for the caller to show.
    RecoveryReport recoverInterruptedRun();
    void loadDataFile(const QString& path);
    void loadDestinationFile(const QString& path);

private:
    void transferAssignedFiles(TransferMode mode);
    void updateUndoItem();
    void showPositionAfterRun(int index);
    void applyLoadedDestinations();
    void saveDataFile(const QString& path);

    MainWindow& m_window;
    JobModel& m_job;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    ErrorReport m_errorReport;
    SortingConsole& m_console;
    MainMenus& m_menus;
    PaletteController& m_palette;
    QString m_proposedDataFile; // the name the save dialog proposes
};

} // namespace velkar
