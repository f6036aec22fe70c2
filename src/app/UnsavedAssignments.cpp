/*
 * Asks save, discard or cancel before a job with unsaved assignments is replaced or its window
 * closed. It turns the answer into a call: proceed or closeAgain runs now, later through the save
 * function, or not at all.
 */
#include "app/UnsavedAssignments.h"

#include "core/JobModel.h"
#include "platform/PlatformServices.h"

namespace velkar {

UnsavedAssignments::UnsavedAssignments(QWidget* parent, JobModel& job,
                                       std::shared_ptr<MessageBoxes> messages, Save save)
    : m_parent(parent), m_job(job), m_messages(std::move(messages)), m_save(std::move(save)) {}

// All three must hold. Without a data file there is no name to save to without asking.
bool UnsavedAssignments::autoSaves() const {
    return m_job.autoSaveEnabled() && m_job.options.autoSave && !m_job.dataFileName().isEmpty();
}

void UnsavedAssignments::beforeReplacing(bool offerAdd, std::function<void(bool add)> proceed) {
    if (!m_job.hasUnsavedAssignments()) {
        proceed(false);
        return;
    }
    if (autoSaves()) {
        // Saved without asking; proceed runs only if the save runs its function, so a cancelled
        // name or a failed write drops the replace.
        m_save([proceed] { proceed(false); });
        return;
    }
    const QString text =
        offerAdd ? tr("まだ保存していない振り分けがあります。\n"
                      "新しいファイルで置き換える前に保存しますか?\n"
                      "「ジョブに追加」を選ぶと、今の振り分けに新しいファイルを加えます。")
                 : tr("まだ保存していない振り分けがあります。\n"
                      "置き換える前に保存しますか?");
    switch (m_messages->askAboutUnsaved(m_parent, text, offerAdd)) {
    case UnsavedAnswer::Save:
        m_save([proceed] { proceed(false); });
        return;
    case UnsavedAnswer::Discard:
        proceed(false);
        return;
    // add is true only when offerAdd was.
    case UnsavedAnswer::AddToJob:
        proceed(offerAdd);
        return;
    case UnsavedAnswer::Cancel:
        return;
    }
}

bool UnsavedAssignments::mayClose(std::function<void()> closeAgain) {
    if (!m_job.hasUnsavedAssignments())
        return true;
    const QString text = tr("まだ保存していない振り分けがあります。\n終了する前に保存しますか?");
    switch (m_messages->askAboutUnsaved(m_parent, text, false)) {
    case UnsavedAnswer::Save:
        // False for now: closeAgain closes the window once the save has written the job.
        m_save(std::move(closeAgain));
        return false;
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::AddToJob:
    case UnsavedAnswer::Cancel:
        return false;
    }
    return false;
}

} // namespace velkar
