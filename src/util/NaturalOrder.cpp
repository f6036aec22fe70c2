#include "util/NaturalOrder.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace velkar {

namespace {

// The C locale collates by code points, numbers digit by digit: no order a
// person reads. A program started without a language (LANG=C) reads names
// the English way.
QLocale collationLocale(const QLocale& locale) {
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : locale;
}

} // namespace

NaturalOrder::NaturalOrder(const QLocale& locale) : m_collator(collationLocale(locale)) {
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

namespace {

// A folder's path split into its names, each with its collation key.
struct Folder {
    QStringList names;
    std::vector<QCollatorSortKey> keys;
};

struct Entry {
    QString path;
    int folder;      // into the folders
    qsizetype slash; // where the file name starts
};

int compareNames(const QCollatorSortKey& keyA, const QString& a, const QCollatorSortKey& keyB,
                 const QString& b) {
    const int order = keyA.compare(keyB);
    return order != 0 ? order : a.compare(b);
}

} // namespace

void NaturalOrder::sortAsWalked(QStringList::iterator first, QStringList::iterator last) const {
    // The keys are made once per name, not per comparison: a folder tree of
    // 100,000 pictures is sorted in a few hundred thousand comparisons, and
    // a key comparison is a byte comparison.
    std::vector<Entry> entries;
    entries.reserve(size_t(last - first));
    std::vector<Folder> folders;
    QHash<QString, int> folderIds;
    for (auto it = first; it != last; ++it) {
        const QString path = QDir::fromNativeSeparators(*it);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/')) + 1;
        const QString folderPath = path.left(slash);
        auto found = folderIds.constFind(folderPath);
        if (found == folderIds.constEnd()) {
            Folder folder;
            folder.names = folderPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (const QString& name : std::as_const(folder.names))
                folder.keys.push_back(m_collator.sortKey(name));
            found = folderIds.insert(folderPath, int(folders.size()));
            folders.push_back(std::move(folder));
        }
        entries.push_back({*it, *found, slash});
    }

    // The folders in the order of a walk: a folder before its subfolders
    // (a shorter path that is the start of a longer one), else by the first
    // name in which they differ.
    std::vector<int> folderOrder(folders.size());
    std::iota(folderOrder.begin(), folderOrder.end(), 0);
    std::sort(folderOrder.begin(), folderOrder.end(), [&](int a, int b) {
        const Folder& fa = folders[size_t(a)];
        const Folder& fb = folders[size_t(b)];
        const qsizetype common = std::min(fa.names.size(), fb.names.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (fa.names[i] == fb.names[i])
                continue;
            return compareNames(fa.keys[size_t(i)], fa.names[i], fb.keys[size_t(i)], fb.names[i]) <
                   0;
        }
        return fa.names.size() < fb.names.size();
    });
    std::vector<int> folderRank(folders.size());
    for (size_t i = 0; i < folderOrder.size(); ++i)
        folderRank[size_t(folderOrder[i])] = int(i);

    std::vector<QCollatorSortKey> nameKeys;
    nameKeys.reserve(entries.size());
    for (const Entry& entry : entries)
        nameKeys.push_back(
            m_collator.sortKey(QStringView(entry.path).sliced(entry.slash).toString()));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Entry& ea = entries[a];
        const Entry& eb = entries[b];
        if (ea.folder != eb.folder)
            return folderRank[size_t(ea.folder)] < folderRank[size_t(eb.folder)];
        return compareNames(nameKeys[a], ea.path, nameKeys[b], eb.path) < 0;
    });
    auto out = first;
    for (const size_t i : order)
        *out++ = entries[i].path;
}

} // namespace velkar
