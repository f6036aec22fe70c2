#pragma once

// The order in which queued thumbnail requests are served: newest first. A
// path asked for again moves to the front; one asked for long ago waits
// behind everything asked for since. Not thread-safe: its owner locks.

#include <QHash>
#include <QString>
#include <map>

namespace velkar {

class ThumbnailRequestOrder {
public:
    // Queues path, or moves it to the front when it is queued already.
    void request(const QString& path) {
        const auto old = m_stampOf.constFind(path);
        if (old != m_stampOf.constEnd())
            m_byStamp.erase(*old);
        const quint64 stamp = ++m_nextStamp;
        m_byStamp.emplace(stamp, path);
        m_stampOf.insert(path, stamp);
    }
    // Takes the newest request; false when none is queued.
    bool take(QString* path) {
        if (m_byStamp.empty())
            return false;
        const auto last = std::prev(m_byStamp.end());
        *path = last->second;
        m_stampOf.remove(last->second);
        m_byStamp.erase(last);
        return true;
    }
    void clear() {
        m_byStamp.clear();
        m_stampOf.clear();
    }
    qsizetype size() const { return qsizetype(m_byStamp.size()); }

private:
    std::map<quint64, QString> m_byStamp;
    QHash<QString, quint64> m_stampOf;
    quint64 m_nextStamp = 0;
};

} // namespace velkar
