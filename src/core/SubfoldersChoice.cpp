/*
 * Keeps the Open folder check box's state in [Window] OpenFolderSubfolders. Writing sets the key
 * on the file as read, then saves it.
 */
#include "core/SubfoldersChoice.h"

#include "util/IniFile.h"

namespace velkar {

namespace {

const QString Section = QStringLiteral("Window");
const QString Key = QStringLiteral("OpenFolderSubfolders");

} // namespace

bool readSubfoldersChoice(const QString& settingsFile) {
    return IniFile(settingsFile).readBool(Section, Key, true);
}

void writeSubfoldersChoice(const QString& settingsFile, bool subfolders) {
    IniFile ini(settingsFile);
    ini.writeBool(Section, Key, subfolders);
    ini.save();
}

} // namespace velkar
