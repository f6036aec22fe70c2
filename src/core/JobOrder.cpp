/*
 * Names the job's sort orders for the [Window] Order key of the settings file and works out the
 * row order that JobModel::reorder takes. A stored key matching none of the three named orders, an
 * empty or missing one included, reads back as Gathered. sortedOrder returns a permutation of
 * entry indexes: by gather serial, by natural path order, or by entry time with the name order
 * breaking ties.
 */
#include "core/JobOrder.h"

#include "util/IniFile.h"
#include "util/NaturalOrder.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace velkar {

namespace {

const QString Section = QStringLiteral("Window");
const QString Key = QStringLiteral("Order");

} // namespace

QString jobOrderKey(JobOrder order) {
    switch (order) {
    case JobOrder::DateTaken:
        return QStringLiteral("DateTaken");
    case JobOrder::Name:
        return QStringLiteral("Name");
    case JobOrder::Modified:
        return QStringLiteral("Modified");
    case JobOrder::Gathered:
        // Falls through to the return after the switch, which also answers for any value outside
        // the enum.
        break;
    }
    return QStringLiteral("Gathered");
}

JobOrder jobOrderFromKey(const QString& key) {
    for (const JobOrder order : {JobOrder::DateTaken, JobOrder::Name, JobOrder::Modified}) {
        // The match ignores letter case, so "name" reads as Name.
        if (key.compare(jobOrderKey(order), Qt::CaseInsensitive) == 0)
            return order;
    }
    return JobOrder::Gathered;
}

JobOrder readJobOrder(const QString& settingsFile) {
    // Trimmed, so a key written as " Name " still matches.
    return jobOrderFromKey(IniFile(settingsFile).readString(Section, Key, QString()).trimmed());
}

void writeJobOrder(const QString& settingsFile, JobOrder order) {
    IniFile ini(settingsFile);
    ini.writeString(Section, Key, jobOrderKey(order));
    ini.save();
}

QList<int> sortedOrder(const QList<JobEntry>& entries, JobOrder order, const EntryTime& time) {
    QList<int> sorted(entries.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    if (order == JobOrder::Gathered) {
        // Stable, so entries sharing a serial (one put back beside its predecessor) keep their
        // present relative order.
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            return entries.at(a).gatherSerial < entries.at(b).gatherSerial;
        });
        return sorted;
    }
    QStringList paths;
    paths.reserve(entries.size());
    for (const JobEntry& entry : entries)
        paths.append(entry.file);
    const QList<int> byName = NaturalOrder().walkedOrder(paths);
    // With no time function, a time order falls back to the name order.
    if (order == JobOrder::Name || !time)
        return byName;
    // Sorting the name order stably by time leaves equal times in name
    // order; the times are asked once per entry, not per comparison.
    QList<std::optional<qint64>> times;
    times.reserve(entries.size());
    for (const JobEntry& entry : entries)
        times.append(time(entry));
    sorted = byName;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const std::optional<qint64>& ta = times.at(a);
        const std::optional<qint64>& tb = times.at(b);
        // Entries with a time come before those without. Times a=5, b=none, c=3, in name order a,
        // b, c, sort to c, a, b.
        if (ta.has_value() != tb.has_value())
            return ta.has_value();
        return ta.has_value() && *ta < *tb;
    });
    return sorted;
}

} // namespace velkar
