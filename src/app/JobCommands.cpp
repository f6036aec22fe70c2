#include "app/JobCommands.h"

#include "app/BusyLock.h"
#include "app/MainMenus.h"
#include "app/MainWindow.h"
#include "app/PaletteController.h"
#include "app/RunProgressDialog.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/SettingsFile.h"
#include "core/StatusTexts.h"
#include "platform/PlatformServices.h"
#include "sorting/FileGatherer.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/Navigation.h"
#include "sorting/UndoRun.h"
#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace velkar {

JobCommands::JobCommands(MainWindow& window, std::shared_ptr<FileDialogs> fileDialogs,
                         ErrorReport errorReport, SortingConsole& console, MainMenus& menus,
                         PaletteController& palette)
    : QObject(&window), m_window(window), m_job(window.job()),
      m_fileDialogs(std::move(fileDialogs)), m_errorReport(std::move(errorReport)),
      m_console(console), m_menus(menus), m_palette(palette) {}

// ---------------------------------------------------------------- gathering

namespace {

// "画像ﾌｧｲﾙ" with every extension gathered, then a line per kind.
QString pictureFilter(const QStringList& extensions) {
    auto line = [](const QString& name, const QStringList& exts) {
        QStringList masks;
        for (const QString& ext : exts)
            masks << QStringLiteral("*.") + ext;
        return name + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QStringLiteral(")|") +
               masks.join(QLatin1Char(';'));
    };
    QStringList lines{
        line(QCoreApplication::translate("velkar::JobCommands", "画像ﾌｧｲﾙ"), extensions)};
    for (PictureKind kind : allPictureKinds()) {
        QStringList exts = pictureExtensionsOf(kind);
        exts.removeIf([&](const QString& ext) { return !extensions.contains(ext); });
        if (!exts.isEmpty())
            lines << line(pictureKindName(kind), exts);
    }
    return lines.join(QLatin1Char('|'));
}

} // namespace

void JobCommands::selectFiles() {
    FileDialogRequest request;
    request.title = tr("送るﾌｧｲﾙ選択");
    request.filter = pictureFilter(readPictureKindsSetting(m_window.paths().settingsFile()));
    const QStringList chosen = m_fileDialogs->openFileNames(&m_window, request);
    if (chosen.isEmpty())
        return;
    BusyLock lock(m_window);
    m_window.showMessage(statusText::buildingFileList());
    if (m_job.options.addFile)
        m_job.appendFilesUnique(chosen);
    else
        m_job.replaceFiles(chosen);
    // The view goes to the first file of the whole list, in add mode too.
    m_job.setCurrentIndex(0);
    m_console.refreshFileBox();
    m_console.loadCurrentPicture();
    m_console.showPosition();
    m_job.setDataFileName(QString());
    m_window.updateTitle(QString());
}

void JobCommands::gatherDroppedFiles(const QStringList& paths) {
    BusyLock lock(m_window);
    m_job.setDataFileName(QString());
    FileGatherer gatherer;
    gatherer.setRecursive(m_job.options.recursiveSearch);
    gatherer.setPictureExtensions(readPictureKindsSetting(m_window.paths().settingsFile()));
    gatherer.setTextReport([this](const QString& text) { m_window.showMessageNow(text); });
    // A search of one folder lets pending events run after each entry; the
    // busy lock keeps the commands out of reach meanwhile.
    gatherer.setEntryHook([] { QCoreApplication::processEvents(); });
    gatherer.setDestinationFileHandler([&](const QString& path) {
        loadDestinationFile(path);
        gatherer.setRecursive(m_job.options.recursiveSearch);
    });
    const GatheredFiles found = gatherer.gather(paths);
    if (!found.dataFile.isEmpty()) {
        loadDataFile(found.dataFile);
    } else {
        if (!found.pictures.isEmpty()) {
            m_window.showMessage(statusText::buildingFileList());
            if (m_job.options.addFile)
                m_job.appendFilesUnique(found.pictures);
            else
                m_job.replaceFiles(found.pictures);
        }
        // A destination file loaded on the way gave the job its data file.
        m_window.updateTitle(m_job.dataFileName());
        m_console.refreshFileBox();
        // Also when nothing was gathered; in add mode the current file stays.
        if (m_job.fileCount() > 0 && !m_job.options.addFile)
            m_console.goToFile(0);
    }
    m_console.refreshFileBox();
    m_console.showPosition();
}

// ---------------------------------------------------------------- data and destination files

void JobCommands::openStartupDataFile(const QStringList& arguments) {
    const QString defaultData = m_window.paths().defaultDataFile();
    if (QFileInfo(defaultData).isFile()) {
        m_errorReport.guard([&] { loadDataFile(defaultData); });
        // Also when it could not be read: saving goes there, and AutoSave
        // is offered for it.
        m_proposedDataFile = defaultData;
        m_job.setAutoSaveEnabled(true);
        m_menus.updateAutoSaveItem();
    } else if (!arguments.isEmpty() &&
               upperExtension(arguments.constFirst()) == QStringLiteral(".KVX")) {
        m_errorReport.guard([&] { loadDataFile(arguments.constFirst()); });
        m_proposedDataFile = m_job.dataFileName();
    }
}

void JobCommands::loadDataFile(const QString& path) {
    const DataLoadResult result = velkar::loadDataFile(m_job, path, m_window.paths(), m_window);
    m_window.updateTitle(path);
    if (result.destinationsReplaced)
        applyLoadedDestinations();
    m_console.refreshFileBox();
    if (result.position >= 0)
        m_console.goToFile(result.position);
    else
        m_console.refreshCurrentFile();
    m_proposedDataFile = path;
    m_menus.updateAutoSaveItem();
    if (result.droppedFiles > 0)
        m_window.showNotice(statusText::missingFilesDropped(result.droppedFiles));
    else
        m_window.showMessage(QString());
}

void JobCommands::loadDestinationFile(const QString& path) {
    if (velkar::loadDestinationFile(m_job, path))
        applyLoadedDestinations();
}

void JobCommands::applyLoadedDestinations() {
    m_console.refreshDestinationBox();
    // The file may carry options as well.
    m_menus.updateCheckMarks();
    m_menus.rebuildNextDestinationMenu();
    m_palette.resetNumbers();
    m_console.showDestinationOfCurrent();
}

void JobCommands::openDataFile() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを開く");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|振り分け先ﾃﾞｰﾀ (*.KVP)|*.KVP|"
                        "番号ﾌｧｲﾙ (*.KVM)|*.KVM|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    const QString path = m_fileDialogs->openFileName(&m_window, request);
    if (path.isEmpty())
        return;
    BusyLock lock(m_window);
    const QString ext = upperExtension(path);
    if (ext == QStringLiteral(".KVP"))
        loadDestinationFile(path);
    else if (ext == QStringLiteral(".KVM"))
        m_palette.openNumberFile(path);
    else
        loadDataFile(path);
}

void JobCommands::save() {
    if (m_job.dataFileName().isEmpty())
        saveAs();
    else
        saveDataFile(m_job.dataFileName());
}

void JobCommands::saveAs() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを保存");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    request.fileName = m_proposedDataFile;
    const QString path = m_fileDialogs->saveFileName(&m_window, request);
    if (path.isEmpty())
        return;
    m_proposedDataFile = path;
    m_window.updateTitle(path);
    saveDataFileAs(m_job, path, m_window.paths(), m_window);
    m_menus.updateAutoSaveItem();
}

void JobCommands::saveDataFile(const QString& path) {
    velkar::saveDataFile(m_job, path, m_window);
}

// ---------------------------------------------------------------- move, copy, separation

void JobCommands::moveAssignedFiles() {
    transferAssignedFiles(TransferMode::Move);
}

void JobCommands::copyAssignedFiles() {
    transferAssignedFiles(TransferMode::Copy);
}

void JobCommands::transferAssignedFiles(TransferMode mode) {
    MoveCopyResult result;
    {
        BusyLock lock(m_window);
        MoveCopyRun run(
            m_job, m_window.paths(), m_window, [this](const QString& path) { saveDataFile(path); },
            [this](int index) { showPositionAfterRun(index); });
        run.setFileOps(m_window.fileOps());
        run.prepare(mode);
        RunProgressDialog::execute(
            run, mode == TransferMode::Move ? statusText::moving() : statusText::copying(),
            &m_window);
        result = run.finish();
    }
    updateUndoItem();
    // Reported once the window takes commands again.
    result.raiseErrors();
}

void JobCommands::undoLastRun() {
    UndoResult result;
    {
        BusyLock lock(m_window);
        UndoRun undo(
            m_job, m_window.paths(), m_window, [this](const QString& path) { saveDataFile(path); },
            [this](int index) { showPositionAfterRun(index); });
        undo.setFileOps(m_window.fileOps());
        const auto updateItem = qScopeGuard([this] { updateUndoItem(); });
        undo.prepare();
        RunProgressDialog::execute(undo, statusText::undoing(), &m_window);
        result = undo.finish();
    }
    result.raiseErrors();
}

void JobCommands::showPositionAfterRun(int index) {
    m_console.refreshFileBox();
    // The current file may have left the job: then nothing of it stays on
    // screen.
    if (index >= 0)
        m_console.goToFile(index);
    else
        m_console.refreshCurrentFile();
}

RecoveryReport JobCommands::recoverInterruptedRun() {
    SystemFileOps system;
    FileOps* ops = m_window.fileOps();
    const RecoveryReport report =
        velkar::recoverInterruptedRun(m_window.paths(), ops ? *ops : system);
    if (!report.errors.isEmpty())
        m_window.reportError(report.errors.join(QLatin1Char('\n')));
    updateUndoItem();
    return report;
}

void JobCommands::updateUndoItem() {
    m_menus.action(QStringLiteral("actionUndo"))
        ->setEnabled(UndoRun::isAvailable(m_window.paths()));
}

void JobCommands::separateFiles() {
    m_window.showMessage(statusText::separating());
    velkar::separateFiles(m_job);
    m_console.refreshFileBox();
    m_console.goToFile(0);
    m_window.showMessage(QString());
}

} // namespace velkar
