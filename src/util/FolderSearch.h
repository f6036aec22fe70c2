#pragma once

// Searches of folders for the entries a mask and an attribute mask select.

#include "util/FileAttributes.h"
#include "util/PathList.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velkar {

using EntryCallback = std::function<void(const QString&)>;

// Masks: the file-name part may hold "*" and "?", matched without regard to
// letter case; "*.*" matches every name. Entries come in directory order,
// unsorted. The searches never fail: a folder that cannot be read adds
// nothing. A link counts as what it names for the attribute word; fifos,
// sockets and devices carry SystemAttribute, so that 0x19 never collects them.
// A path already in the result is not added again (the same file as
// PathList says, asking its CaseFolding once per folder that has a match); a
// name that is not valid UTF-8 is counted in the result instead of listed.
void findFiles(const QString& mask, quint8 wanted, PathList& result);
// The entry callback gets the bare name of every entry the mask matches,
// collected or not, "." and ".." included when the pattern matches them.
void findFilesReportingEntries(const QString& mask, quint8 wanted, PathList& result,
                               const EntryCallback& entryCallback);
void findFilesRecursive(const QString& mask, quint8 wanted, PathList& result,
                        const EntryCallback& directoryCallback);
// Searches one tree for several file-name patterns ("*.JPG", "*.JPEG",
// "*.BMP"): the result, and the masks the directory callback gets, are those
// of findFilesRecursive with folder + each pattern in turn (every match of
// the first pattern in the walk's order, then those of the second, ...), but
// each directory is read once and each name matched against all the
// patterns in one pass. The callback hears of each folder for the first
// pattern as the walk reaches it, for the other patterns once the walk is
// done. folder is a mask's directory part: empty or ending in a separator.
void findPatternsRecursive(const QString& folder, const QStringList& patterns, quint8 wanted,
                           PathList& result, const EntryCallback& directoryCallback);
// Appends folder + name + separator for each subfolder of the mask's folder
// that is not hidden; links to folders are left out, so the deep walk,
// pre-order and depth first, can never run round a link cycle.
void findSubFolders(const QString& mask, QStringList& result);

} // namespace velkar
