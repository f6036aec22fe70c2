#pragma once

// The files of a move or copy test and the checks every such test makes
// afterwards, whatever went wrong: each file whole and in exactly one place,
// the job holding exactly the files not done, nothing strange left in the
// destination.

#include "support_movecopy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>

namespace velkar::test {

struct Item {
    QString source;
    QString target;
    QByteArray bytes;
};

// count files in "in" assigned to folder, file i with contentFor(i, size).
inline QList<Item> makeItems(MoveCopyFixture& f, int count, const QString& folder, int size = 256) {
    QList<std::pair<QString, QString>> entries;
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        entries.append({f.in + name, folder});
        items.append({f.in + name, folder + name, contentFor(i, size)});
    }
    f.setJob(entries, size);
    return items;
}

// Empty when every item is intact and in one place: a moved file at its
// target only, any other at its source only; a copy keeps its source.
// allowBoth: how many moved files may be found at both places (the one in
// flight when a move to another file system was killed).
inline QString placementProblem(const QList<Item>& items, TransferMode mode, int allowBoth = 0) {
    for (const Item& it : items) {
        const bool atSource = entryExists(it.source);
        const bool atTarget = entryExists(it.target);
        if (atSource && readBytes(it.source) != it.bytes)
            return QStringLiteral("source damaged: ") + it.source;
        if (atTarget && readBytes(it.target) != it.bytes)
            return QStringLiteral("target damaged: ") + it.target;
        if (!atSource && !atTarget)
            return QStringLiteral("lost: ") + it.source;
        if (mode == TransferMode::Copy && !atSource)
            return QStringLiteral("copy took the source: ") + it.source;
        if (mode == TransferMode::Move && atSource && atTarget && allowBoth-- <= 0)
            return QStringLiteral("at both places: ") + it.source;
    }
    return QString();
}

// Empty when exactly the files that did not reach their target are still
// in the job, each with its assignment.
inline QString jobProblem(const JobModel& job, const QList<Item>& items) {
    for (const Item& it : items) {
        const qsizetype i = job.files().indexOf(it.source);
        const bool done = entryExists(it.target);
        if (done && i >= 0)
            return QStringLiteral("processed but still in the job: ") + it.source;
        if (!done && i < 0)
            return QStringLiteral("not processed but out of the job: ") + it.source;
        if (!done && job.assignment(int(i)) + it.target.section(QLatin1Char('/'), -1) != it.target)
            return QStringLiteral("assignment lost: ") + it.source;
    }
    return QString();
}

inline int countAtTarget(const QList<Item>& items) {
    int n = 0;
    for (const Item& it : items)
        n += entryExists(it.target) ? 1 : 0;
    return n;
}

// Files in folder that are not one of the items' targets.
inline QStringList strangers(const QString& folder, const QList<Item>& items) {
    QStringList names = folderEntries(folder);
    for (const Item& it : items)
        names.removeAll(it.target.section(QLatin1Char('/'), -1));
    return names;
}

// A file layer that fails every step in the target folder that would
// create something there, as the kernel does for a folder we may not write.
inline SystemFileOps::Hook denyWritesUnder(const QString& folder) {
    return [folder](FileStep step, const QString& path) {
        const bool creates =
            step == FileStep::Rename || step == FileStep::Link || step == FileStep::CreateCopy;
        return creates && path.startsWith(folder) ? EACCES : 0;
    };
}

} // namespace velkar::test
