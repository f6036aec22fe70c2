/*
 * Free functions that let the window assign a destination to the current file, step through the
 * file list and search it. They read and change the JobModel directly and report outcomes to the
 * StatusSink; assignAndAdvance builds on assignDestination's bounds check.
 */
#include "sorting/Navigation.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"

namespace velkar {

bool assignDestination(JobModel& job, int i, int destIndex) {
    if (i < 0 || i >= job.fileCount() || destIndex < 0 || destIndex >= job.destinationCount())
        return false;
    job.setAssignment(i, job.destination(destIndex).folder);
    return true;
}

AssignResult assignAndAdvance(JobModel& job, int destIndex, StatusSink& status) {
    AssignResult result;
    const int current = job.currentIndex();
    if (!assignDestination(job, current, destIndex))
        return result;
    result.assigned = true;
    // Only a file before the last advances; on the last file the index stays put, advanced stays
    // false and the panel says so.
    if (current < job.fileCount() - 1) {
        job.setCurrentIndex(current + 1);
        status.setPanelText(StatusSink::Panel::Position,
                            statusText::positionText(current + 1, job.fileCount()));
        result.advanced = true;
    } else {
        status.showMessage(statusText::lastFileAssigned());
    }
    return result;
}

int previousDestination(const JobModel& job) {
    const int previous = job.currentIndex() - 1;
    // The first file has no previous one, so the answer is -1.
    if (previous < 0)
        return -1;
    return job.destinationIndexOfFolder(job.assignment(previous));
}

int shownDestination(const JobModel& job, int i) {
    if (i < 0 || i >= job.fileCount() || !job.isAssigned(i))
        return -1;
    return job.destinationIndexOfFolder(job.assignment(i));
}

int findNextUnassigned(const JobModel& job, int start, StatusSink& status) {
    const int found = job.findNextUnassigned(start);
    if (found < 0)
        status.showMessage(statusText::allAssigned());
    return found;
}

int findNextWithFolder(const JobModel& job, const QString& folder, StatusSink& status) {
    for (int i = job.currentIndex() + 1; i < job.fileCount(); ++i) {
        if (job.assignment(i) == folder)
            return i;
    }
    status.showMessage(statusText::notFound());
    return -1;
}

int lastAssignedIndex(const JobModel& job) {
    int i = job.fileCount() - 1;
    // Stops at 0 even when file 0 is unassigned: an empty list gives -1, a list with nothing
    // assigned gives 0.
    while (i > 0 && !job.isAssigned(i))
        --i;
    return i;
}

void separateFiles(JobModel& job) {
    QList<int> order;
    order.reserve(job.fileCount());
    for (int i = 0; i < job.fileCount(); ++i) {
        if (job.isAssigned(i))
            order.append(i);
    }
    // Two passes keep each group's order: with rows unassigned, assigned, unassigned, assigned,
    // the order becomes 1, 3, 0, 2.
    for (int i = 0; i < job.fileCount(); ++i) {
        if (!job.isAssigned(i))
            order.append(i);
    }
    job.reorder(order);
}

} // namespace velkar

namespace velkar {

int findDestinationByPrefix(const QStringList& names, int from, const QString& text) {
    const int count = int(names.size());
    if (text.isEmpty() || count == 0)
        return -1;
    for (int step = 1; step <= count; ++step) {
        // The search starts just after from and wraps, so from itself is checked last: with three
        // names and from 1, k runs 2, 0, 1.
        const int k = ((from < 0 ? -1 : from) + step) % count;
        if (names.at(k).startsWith(text, Qt::CaseInsensitive))
            return k;
    }
    return -1;
}

} // namespace velkar
