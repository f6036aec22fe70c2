#pragma once

// Whether a file system looks names up without regard to letter case. On a
// Linux folder "a.jpg" and "A.JPG" are two files; on a FAT or exFAT card, an
// NTFS disk mounted to ignore case or an ext4 folder with the casefold
// attribute they are one. Asking costs a look at the disk, so it is asked on
// a worker and the answers are kept per folder.

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace velkar {

// Whether the names in folder are looked up without regard to letter case.
// Touches the disk: never on the window thread. A folder that cannot be
// asked counts as keeping case, the rule of the platform's own folders.
bool folderFoldsCase(const QString& folder);

// The answers of folderFoldsCase for the folders of one search, each asked
// once. Not shared between threads: one search owns one.
class CaseFolding {
public:
    using Probe = std::function<bool(const QString& folder)>;

    // Asks the disk, through folderFoldsCase.
    CaseFolding();
    // Asks probe instead: a file-system double in tests.
    explicit CaseFolding(Probe probe);

    // Whether the names in folder (spelled as a folder path is, with its
    // trailing separator) fold their letter case.
    bool foldsNamesIn(const QString& folder);
    // The folders asked so far whose names fold, for checks that run where
    // the disk may not be asked (the window thread).
    const QSet<QString>& foldingFolders() const { return m_folding; }

private:
    Probe m_probe;
    QHash<QString, bool> m_known;
    QSet<QString> m_folding;
};

} // namespace velkar
