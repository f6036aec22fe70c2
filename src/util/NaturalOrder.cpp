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
    const QStringList paths(first, last);
    auto out = first;
    for (const int i : walkedOrder(paths))
        *out++ = paths.at(i);
}

QList<int> NaturalOrder::walkedOrder(const QStringList& paths) const {
    // The keys are made once per name, not per comparison: a folder tree of
    // 100,000 pictures is sorted in a few hundred thousand comparisons, and
    // a key comparison is a byte comparison.
    std::vector<Entry> entries;
    entries.reserve(size_t(paths.size()));
    std::vector<Folder> folders;
    QHash<QString, int> folderIds;
    for (const QString& original : paths) {
        const QString path = QDir::fromNativeSeparators(original);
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
        entries.push_back({path, *found, slash});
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
    QList<int> order(qsizetype(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Entry& ea = entries[size_t(a)];
        const Entry& eb = entries[size_t(b)];
        if (ea.folder != eb.folder)
            return folderRank[size_t(ea.folder)] < folderRank[size_t(eb.folder)];
        return compareNames(nameKeys[size_t(a)], ea.path, nameKeys[size_t(b)], eb.path) < 0;
    });
    return order;
}

} // namespace velkar
