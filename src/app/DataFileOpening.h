#pragma once

// The opening of a data file: the one chosen in the open dialog, one
// dropped alone on the window, and the one the program starts with. The
// file is read, and the files it lists checked, on a worker under the
// command guard; the job takes it only once the worker is through, so that
// a cancel (Esc) leaves the job as it was. A reading that lasts more than a
// moment says so in the message panel, with how far the check of a large
// job's files has come.

#include "app/CommandGuard.h"
#include "app/ErrorReport.h"
#include "core/DataFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class JobModel;
class MainMenus;
class ProgramPaths;
class SortingConsole;
class StatusSink;

class DataFileOpening : public QObject {
    Q_OBJECT
public:
    // What the opening needs of the window and of the commands around it.
    struct Window {
        JobModel& job;
        const ProgramPaths& paths;
        StatusSink& status;
        CommandGuard& guard;
        ErrorReport errorReport;
        // The caption for the job's data file.
        std::function<void(const QString& dataFile)> updateTitle;
        // A message that must stay in the message panel past the decoding
        // of the picture shown.
        std::function<void(const QString& text)> showNotice;
        // The data file brought destinations (and options) of its own.
        std::function<void()> takeDestinations;
        // The name the save dialog is to propose from now on.
        std::function<void(const QString& path)> proposeSaveName;
        // A reading began or ended (isOpening() tells which).
        std::function<void()> openingChanged;
        // The job took a data file's entries, before the view goes to its
        // current file (which keeps its place in the job, wherever that is
        // afterwards).
        std::function<void()> jobTaken;
    };

    DataFileOpening(Window window, SortingConsole& console, MainMenus& menus);
    ~DataFileOpening() override;

    // Reads the data file on a worker, under the guard, and has the job
    // take it once it is read; returns at once. A reading under way is
    // dropped: the newer request wins.
    void open(const QString& path);
    // The data file the program starts with: the default data file beside
    // the program when one exists, otherwise a ".KVX" file named by the
    // first argument. Errors are reported and the start goes on. done is
    // called once the job has it, or has been left as it was.
    void openAtStart(const QStringList& arguments, std::function<void()> done);

    bool isOpening() const { return m_load != nullptr; }
    // Drops the reading under way, with the job left as it was.
    void cancel();

    // The check of which listed files a data file's entries still name,
    // called on the worker; the system's unless a test sets another.
    void setFileExistsCheck(std::function<bool(const QString&)> check) {
        m_fileExists = std::move(check);
    }

private:
    struct Load;
    struct Outcome;

    // choosePath runs on the worker and names the data file to read (empty:
    // none); a start names its default data file in startupDefault.
    void start(std::function<QString()> choosePath, const QString& startupDefault,
               std::function<void()> done);
    void finish(Outcome& outcome, const QString& startupDefault);
    // Takes the load out; the guard goes with it.
    std::unique_ptr<Load> end();
    void take(DataFileRead read);
    static QString progressText(qint64 checked, qint64 listed);

    JobModel& m_job;
    const ProgramPaths& m_paths;
    StatusSink& m_status;
    CommandGuard& m_guard;
    ErrorReport m_errorReport;
    std::function<void(const QString&)> m_updateTitle;
    std::function<void(const QString&)> m_showNotice;
    std::function<void()> m_takeDestinations;
    std::function<void(const QString&)> m_proposeSaveName;
    std::function<void()> m_openingChanged;
    std::function<void()> m_jobTaken;
    SortingConsole& m_console;
    MainMenus& m_menus;

    std::function<bool(const QString&)> m_fileExists;
    std::unique_ptr<Load> m_load;
};

} // namespace velkar
