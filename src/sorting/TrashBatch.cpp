#include "sorting/TrashBatch.h"

#include <QList>

#include <cerrno>

namespace velkar {

TrashBatch::TrashBatch(Trash& trash, Claimed claimed, int size)
    : m_trash(trash), m_claimed(std::move(claimed)), m_size(qMax(size, 1)) {}

TrashBatch::~TrashBatch() {
    while (!m_ready.empty())
        dropFront();
}

void TrashBatch::setFiles(QStringList paths) {
    while (!m_ready.empty())
        dropFront();
    m_files = std::move(paths);
    m_next = 0;
}

void TrashBatch::dropFront() {
    if (m_ready.front().result.ok())
        Trash::release(m_ready.front().entry);
    m_ready.pop_front();
}

void TrashBatch::claimBatch(const QStringList& paths) {
    QList<TrashEntry> claimed;
    for (const QString& path : paths) {
        Claim claim{path, FileResult(), TrashEntry()};
        claim.result = m_trash.claim(path, &claim.entry, false);
        if (claim.result.ok())
            claimed.append(claim.entry);
        m_ready.push_back(std::move(claim));
    }
    if (claimed.isEmpty())
        return;
    // Should the flush fail, or the run not take note, no claim of the
    // batch is used.
    FileResult kept = m_trash.syncClaims(claimed);
    if (kept.ok() && m_claimed && !m_claimed(claimed))
        kept = FileResult(EIO);
    if (!kept.ok()) {
        for (Claim& claim : m_ready) {
            if (claim.result.ok()) {
                Trash::release(claim.entry);
                claim.result = kept;
            }
        }
    }
}

FileResult TrashBatch::take(const QString& path, TrashEntry* entry) {
    while (!m_ready.empty() && m_ready.front().path != path)
        dropFront();
    if (m_ready.empty()) {
        // Files skipped in the order (the followers of a picture that
        // stayed) are passed over; the batch starts at this one.
        const qsizetype at = m_files.indexOf(path, m_next);
        if (at >= 0) {
            const qsizetype end = qMin(m_files.size(), at + m_size);
            claimBatch(m_files.mid(at, end - at));
            m_next = end;
        } else {
            claimBatch({path});
        }
    }
    Claim claim = std::move(m_ready.front());
    m_ready.pop_front();
    *entry = claim.entry;
    return claim.result;
}

} // namespace velkar
