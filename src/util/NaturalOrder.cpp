#include "util/NaturalOrder.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>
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

// The file names of a sort, compared as the collator compares them, with a
// short way for the common case: a camera's names share a prefix and differ
// in the number after it (IMG_0001.JPG, IMG_0002.JPG). Two names with the
// same prefix (the text before the first digit) and numbers of different
// values are in the order of their numbers, as numeric collation puts them;
// every other pair is compared by collation keys, made only for the names
// that need one. A drop of 100,000 camera names was sorted in 230 ms with
// a key for every name, longer than the walk that found them; most
// comparisons of such a drop take the short way.
class FileNames {
public:
    FileNames(const QCollator& collator, const std::vector<Entry>& entries)
        : m_collator(collator), m_entries(entries), m_keys(entries.size()),
          m_shapes(entries.size()) {
        QHash<QStringView, int> prefixes;
        QStringView lastPrefix;
        int lastPrefixId = -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            const QStringView name = QStringView(entries[i].path).sliced(entries[i].slash);
            Shape& shape = m_shapes[i];
            qsizetype digit = 0;
            while (digit < name.size() && !name[digit].isDigit())
                ++digit;
            qsizetype end = digit;
            while (end < name.size() && end - digit < 19 && name[end] >= u'0' && name[end] <= u'9')
                ++end;
            // An ASCII run of at most 18 digits that ends the digits there:
            // a longer run, or one that goes on in other digits, is left to
            // the collator.
            if (end == digit || end - digit > 18 || (end < name.size() && name[end].isDigit()))
                continue;
            qint64 value = 0;
            for (qsizetype k = digit; k < end; ++k)
                value = value * 10 + (name[k].unicode() - u'0');
            shape.value = value;
            // Mostly the prefix of the name before.
            const QStringView prefix = name.first(digit);
            if (lastPrefixId < 0 || prefix != lastPrefix) {
                auto known = prefixes.constFind(prefix);
                if (known == prefixes.constEnd())
                    known = prefixes.insert(prefix, int(prefixes.size()));
                lastPrefix = prefix;
                lastPrefixId = *known;
            }
            shape.prefix = lastPrefixId;
        }
    }

    int compare(size_t a, size_t b) {
        const Shape& sa = m_shapes[a];
        const Shape& sb = m_shapes[b];
        if (sa.prefix >= 0 && sa.prefix == sb.prefix && sa.value != sb.value)
            return sa.value < sb.value ? -1 : 1;
        return compareNames(key(a), m_entries[a].path, key(b), m_entries[b].path);
    }

private:
    struct Shape {
        int prefix = -1; // the same number for the same prefix; -1: no short way
        qint64 value = 0;
    };

    const QCollatorSortKey& key(size_t i) {
        if (!m_keys[i])
            m_keys[i].emplace(m_collator.sortKey(
                QStringView(m_entries[i].path).sliced(m_entries[i].slash).toString()));
        return *m_keys[i];
    }

    const QCollator& m_collator;
    const std::vector<Entry>& m_entries;
    std::vector<std::optional<QCollatorSortKey>> m_keys;
    std::vector<Shape> m_shapes;
};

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
    // The paths of one folder mostly come one after the other: the folder
    // of the path before is tried first, without a look-up.
    QString lastFolder;
    int lastFolderId = -1;
    for (const QString& original : paths) {
        const QString path = QDir::fromNativeSeparators(original);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/')) + 1;
        if (lastFolderId >= 0 && slash == lastFolder.size() &&
            QStringView(path).first(slash) == lastFolder) {
            entries.push_back({path, lastFolderId, slash});
            continue;
        }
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
        lastFolder = folderPath;
        lastFolderId = *found;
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

    FileNames names(m_collator, entries);
    QList<int> order(qsizetype(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Entry& ea = entries[size_t(a)];
        const Entry& eb = entries[size_t(b)];
        if (ea.folder != eb.folder)
            return folderRank[size_t(ea.folder)] < folderRank[size_t(eb.folder)];
        return names.compare(size_t(a), size_t(b)) < 0;
    });
    return order;
}

} // namespace velkar
