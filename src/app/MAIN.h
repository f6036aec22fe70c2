#pragma once

// The main window: owns the job, mirrors it into the destination box, the
// file box, the picture area, the status bar and the menu check marks, and
// turns menu commands, keys and drops into calls on the layers below.

#include "components/PlatformServices.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QStringListModel;

namespace velkar {

class PictureArea;
class HelpViewer;
class AboutDialog;
class FileDropTarget;
class NumberPalette;
class DestinationDialog;
class BehaviourDialog;

class TFMain : public QMainWindow, public StatusSink {
    Q_OBJECT
public:
    TFMain(const ProgramPaths& paths, const QStringList& arguments, PlatformServices services,
           QWidget* parent = nullptr);
    ~TFMain() override;

    // The creation handler: defaults, settings, palette, show, data file.
    void FormCreate();

    JobModel& job() { return FJob; }
    const JobModel& job() const { return FJob; }
    const ProgramPaths& paths() const { return FPaths; }
    PlatformServices& services() { return FServices; }
    QString applicationTitle() const { return FApplicationTitle; }

    // StatusSink: the three panels of the status bar.
    void setPanelText(Panel panel, const QString& text) override;
    QString panelText(Panel panel) const override;

    // The standard error report.
    void reportError(const QString& text);
    // Runs a handler; an exception that leaves it goes to the standard error
    // report and the window keeps working.
    void guarded(const std::function<void()>& handler);

    // --- handlers of the menu (public so that tests and the palette reach them)
    void MFFileSelectClick();
    void MFOpenDataClick();
    void MFDataSaveClick();
    void MFSaveAsRenameClick();
    void MFMoveClick();
    void MFCopyClick();
    void MFExitClick();
    void MViewClick();
    void MVNextBlankClick();
    void MVNextSendItemClick(QAction* item);
    void MVGoTopClick();
    void MVLastSendClick();
    void MVGViewerClick();
    void MSSendFolderClick();
    void MSSettingClick();
    void MAdvancedClick();
    void MACJpegSizeClick(QAction* item);
    void MAStatusBarClick();
    void MANumberSendClick();
    void MANumSaveClick();
    void MASendNumberResetClick();
    void MAKVXEditClick();
    void MAFileSeparateClick();
    void MHContentsClick();
    void MHAboutClick();

    // --- the sorting console
    void CBSendToChange();
    // Returns true when the key was consumed.
    bool CBSendToKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void CBFileNameChange();
    void GoToFile(int index);
    void BuildNextSendMenu();
    void SetBehaviour(bool asRename, int scale);
    void UpdateTitle(const QString& path);
    void FormResize();
    void EnableCommands(bool enabled);
    bool commandsEnabled() const { return FCommandsEnabled; }

    // --- data files
    void loadDataFile(const QString& path);
    void saveDataFile(const QString& path);
    void loadDestinationFile(const QString& path);

    // --- gathering
    void FileDropFileDrop(QObject* sender, int num, const QStringList& files, int x, int y);
    void ShowFolderSearch(const QString& mask);

    // Loads the current file's picture.
    void loadPicture(const QString& fileName);
    PictureArea* pictureArea() const { return ScrollBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void createMenus();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                     void (TFMain::*handler)() = nullptr);
    QAction* addToggle(QMenu* menu, const char* name, const QString& caption,
                       bool Options::*option);
    void syncFileBox();
    void syncSendToBox();
    void syncOptionMarks();
    void showDestinationOfCurrent();
    void runMoveCopy(bool copy);
    void searchFolder(const QString& folder, class PathList& gathered);
    void applyLoadedDestinations();
    void createPalette();
    void showPalette();
    void placePalette();
    void pressPaletteButton(int n);
    void onPaletteSend(int destinationIndex);
    void showHelp(const QString& anchor);

    ProgramPaths FPaths;
    QStringList FArguments;
    PlatformServices FServices;
    JobModel FJob;
    QString FPictureFileName;
    QString FApplicationTitle;
    QString FSaveDialogFileName; // the name SDDataSave proposes
    bool FCommandsEnabled = true;
    quint64 FShownFilesRevision = ~quint64(0);
    quint64 FShownDestinationsRevision = ~quint64(0);

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CBSendTo = nullptr;
    QComboBox* CBFileName = nullptr;
    QStringListModel* FFileModel = nullptr;
    PictureArea* ScrollBox = nullptr;
    QLabel* FPanels[3] = {nullptr, nullptr, nullptr};
    FileDropTarget* FFileDrop = nullptr;
    NumberPalette* FPalette = nullptr;
    DestinationDialog* FSendFolder = nullptr;
    BehaviourDialog* FSetting = nullptr;
    AboutDialog* FAbout = nullptr;
    HelpViewer* FHelp = nullptr;

    QMenu* MFile = nullptr;
    QMenu* MView = nullptr;
    QMenu* MVNextSend = nullptr;
    QMenu* MSetting = nullptr;
    QMenu* MAdvanced = nullptr;
    QMenu* MAJpegScale = nullptr;
    QMenu* MHelp = nullptr;
    QActionGroup* FScaleGroup = nullptr;
    QActionGroup* FNextSendGroup = nullptr;

public:
    // Actions by their names, for the window's own wiring and for tests.
    QAction* action(const char* name) const;
    QComboBox* sendToBox() const { return CBSendTo; }
    QComboBox* fileNameBox() const { return CBFileName; }
    QWidget* panel1() const { return Panel1; }
    QMenu* nextSendMenu() const { return MVNextSend; }
    NumberPalette* palette() const { return FPalette; }
    FileDropTarget* fileDrop() const { return FFileDrop; }
    DestinationDialog* sendFolderDialog() const { return FSendFolder; }
    BehaviourDialog* settingDialog() const { return FSetting; }
    AboutDialog* aboutBox() const { return FAbout; }
    HelpViewer* helpViewer() const { return FHelp; }
};

} // namespace velkar
