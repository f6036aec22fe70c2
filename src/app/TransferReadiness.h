#pragma once

// Move and Copy as the job allows them: greyed while no file is assigned,
// and, once the last file of the list is assigned, a word in the message
// panel that the move comes next, with its shortcut.

#include <QObject>

class QAction;

namespace velkar {

class JobModel;
class StatusSink;

class TransferReadiness : public QObject {
    Q_OBJECT
public:
    TransferReadiness(JobModel& job, QAction* move, QAction* copy, StatusSink& status,
                      QObject* parent = nullptr);

    // What the message panel says once the last file is assigned.
    static QString moveIsNext(const QString& moveShortcut);

private:
    void setEnabled(bool anyAssigned);
    void updateFromWholeJob();
    void sayMoveIsNext();

    JobModel& m_job;
    QAction* m_move;
    QAction* m_copy;
    StatusSink& m_status;
};

} // namespace velkar
