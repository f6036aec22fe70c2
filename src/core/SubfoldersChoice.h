#pragma once

// Whether the folder dialog of "Open folder" takes a folder's subfolders
// too: the check box's state as the user last left it, kept in the program's
// settings file as [Window] OpenFolderSubfolders (1 or 0), where older
// versions, which do not know the key, leave it alone.

#include <QString>

namespace velkar {

// True (subfolders taken) when the file, the section or the key is missing
// or cannot be read: a phone or camera keeps its pictures in subfolders.
bool readSubfoldersChoice(const QString& settingsFile);
// Throws IOError when the file cannot be written.
void writeSubfoldersChoice(const QString& settingsFile, bool subfolders);

} // namespace velkar
