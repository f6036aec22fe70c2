#pragma once

// Seams over the platform services the windows use: file dialogs, message
// boxes and starting other programs. The program uses the real ones; tests
// hand in scripted ones that answer in advance and record what was asked.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QWidget;

namespace velkar {

struct FileDialogRequest {
    QString title;
    // Filter in "description|pattern|description|pattern" form; patterns
    // separated by ";" and matched without regard to letter case.
    QString filter;
    QString defaultSuffix; // appended when the user types a name without one
    QString directory;     // starting folder; empty = the dialog's own choice
    QString fileName;      // proposed file name (may be a full path)
    bool confirmOverwrite = true;
};

struct FolderChoice {
    QString title;  // the dialog's caption (a request's only)
    QString folder; // a request's starting folder; the folder chosen
    bool subfolders = false;
};

// The answers to the question before a job with assignments not yet saved
// is closed or replaced.
enum class UnsavedAnswer { Save, Discard, AddToJob, Cancel };

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Each returns the empty string or list when the user cancels.
    virtual QString openFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QStringList openFileNames(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString saveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& title,
                                      const QString& directory) = 0;
    // A folder to gather pictures from, and whether its subfolders go with
    // it; the request's subfolders is the check box's state as it opens.
    // Nothing when the user cancels.
    virtual std::optional<FolderChoice> chooseFolder(QWidget* parent,
                                                     const FolderChoice& request) = 0;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The standard error report.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Asks what becomes of assignments not yet saved: save, discard or
    // cancel, and with offerAdd also add to the job (what would replace the
    // job joins it instead).
    virtual UnsavedAnswer askAboutUnsaved(QWidget* parent, const QString& text, bool offerAdd) = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts program with the arguments, no shell; the result is not waited for.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Opens a file with the desktop's default program.
    virtual bool openWithDesktop(const QUrl& url) = 0;
};

// Qt's file dialog filter text for a "description|pattern|..." filter.
QStringList qtNameFilters(const QString& filter);

class RealFileDialogs : public FileDialogs {
public:
    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QStringList openFileNames(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString existingDirectory(QWidget* parent, const QString& title,
                              const QString& directory) override;
    // Qt's own folder dialog with the subfolder check box below it: the
    // desktop's native dialog cannot carry a control of ours.
    std::optional<FolderChoice> chooseFolder(QWidget* parent, const FolderChoice& request) override;
};

class RealMessageBoxes : public MessageBoxes {
public:
    void error(QWidget* parent, const QString& text) override;
    UnsavedAnswer askAboutUnsaved(QWidget* parent, const QString& text, bool offerAdd) override;
};

class RealProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
    bool openWithDesktop(const QUrl& url) override;
};

// The set of services a window works with.
struct PlatformServices {
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<MessageBoxes> messages;
    std::shared_ptr<ProcessLauncher> processes;

    static PlatformServices real();
};

} // namespace velkar
