#pragma once

// The question before a job with assignments not yet saved is closed or
// replaced (by a drop, a hand-over, the file or folder dialog, or a data
// file opened): save, discard or cancel, and where the new files could join
// the job instead, add to the job. With AutoSave on, the job is saved first
// and nothing is asked, as the window's close always did.

#include <QCoreApplication>
#include <functional>
#include <memory>

class QWidget;

namespace velkar {

class JobModel;
class MessageBoxes;

class UnsavedAssignments {
    Q_DECLARE_TR_FUNCTIONS(velkar::UnsavedAssignments)

public:
    // save writes the job (asking for a name when it has none) and then
    // runs its function; it does not run it when the user cancels the name
    // or the writing fails.
    using Save = std::function<void(std::function<void()> then)>;

    UnsavedAssignments(QWidget* parent, JobModel& job, std::shared_ptr<MessageBoxes> messages,
                       Save save);

    // Before the job is replaced: proceed(add) runs now, or once the job is
    // saved, with add true when the user chose to add to the job (offered
    // only with offerAdd); it does not run when the user cancels.
    void beforeReplacing(bool offerAdd, std::function<void(bool add)> proceed);
    // Before the window closes: true when it may close now. Otherwise the
    // user cancelled, or the job is being saved and closeAgain runs once it
    // is written.
    bool mayClose(std::function<void()> closeAgain);

    // Whether AutoSave writes the job without asking: it is on, offered,
    // and the job has its data file.
    bool autoSaves() const;

private:
    QWidget* m_parent;
    JobModel& m_job;
    std::shared_ptr<MessageBoxes> m_messages;
    Save m_save;
};

} // namespace velkar
