#pragma once

// Test doubles of the platform seams: file dialogs answered in advance,
// message boxes and program starts recorded instead of shown.

#include "platform/PlatformServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velkar {

// Answers prepared in advance, in order; an empty queue answers "cancel".
class ScriptedFileDialogs : public FileDialogs {
public:
    void setNextFileName(const QString& name) { m_answers.append(QStringList{name}); }
    void setNextFileNames(const QStringList& names) { m_answers.append(names); }
    void setNextCancel() { m_answers.append(QStringList()); }
    const QList<FileDialogRequest>& requests() const { return m_requests; }
    FileDialogRequest lastRequest() const { return m_requests.value(m_requests.size() - 1); }

    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QStringList openFileNames(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString existingDirectory(QWidget* parent, const QString& title,
                              const QString& directory) override;

    // The folder dialog's answers, in order; none left answers "cancel".
    void setNextFolder(const QString& folder, bool subfolders) {
        m_folders.append(FolderChoice{QString(), folder, subfolders});
    }
    const QList<FolderChoice>& folderRequests() const { return m_folderRequests; }
    std::optional<FolderChoice> chooseFolder(QWidget*, const FolderChoice& request) override {
        m_folderRequests.append(request);
        if (m_folders.isEmpty())
            return std::nullopt;
        return m_folders.takeFirst();
    }

private:
    QList<FolderChoice> m_folders;
    QList<FolderChoice> m_folderRequests;
    QStringList next(const FileDialogRequest& request);
    QList<QStringList> m_answers;
    QList<FileDialogRequest> m_requests;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    void error(QWidget*, const QString& text) override { m_errors.append(text); }
    const QStringList& errors() const { return m_errors; }
    void clear() { m_errors.clear(); }

    // The question about unsaved assignments: each is recorded, with
    // whether it offered to add to the job, and answered from the queue;
    // with none left, "discard", as a window that never asked behaved.
    struct Question {
        QString text;
        bool offerAdd = false;
    };
    void setNextUnsavedAnswer(UnsavedAnswer answer) { m_answers.append(answer); }
    const QList<Question>& questions() const { return m_questions; }
    UnsavedAnswer askAboutUnsaved(QWidget*, const QString& text, bool offerAdd) override {
        m_questions.append(Question{text, offerAdd});
        return m_answers.isEmpty() ? UnsavedAnswer::Discard : m_answers.takeFirst();
    }

private:
    QStringList m_errors;
    QList<UnsavedAnswer> m_answers;
    QList<Question> m_questions;
};

class RecordingProcessLauncher : public ProcessLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString& program, const QStringList& arguments) override {
        m_starts.append({program, arguments});
        return true;
    }
    bool openWithDesktop(const QUrl& url) override {
        m_opened.append(url);
        return true;
    }
    const QList<Start>& starts() const { return m_starts; }
    const QList<QUrl>& opened() const { return m_opened; }

private:
    QList<Start> m_starts;
    QList<QUrl> m_opened;
};

} // namespace velkar
