#include "core/DestinationFile.h"

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/SettingsFile.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"
#include "util/stru3.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace velkar {

namespace {

QString FolderHeader() {
    return QStringLiteral("[Folder]");
}

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::DestinationFile", text);
}

bool HasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

// Sets key=value in the [Folder] section that begins at line header: the
// first key line there is replaced; a missing key goes after the section's
// last non-blank line, so it stays inside the section.
void SetFolderKey(QStringList& lines, qsizetype header, const QString& key, const QString& value) {
    qsizetype end = header + 1;
    while (end < lines.size() && !lines.at(end).startsWith(u'['))
        ++end;
    const QString line = key + u'=' + value;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (IsKeyLine(key, lines.at(i))) {
            lines[i] = line;
            return;
        }
    }
    qsizetype at = end;
    while (at > header + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, line);
}

} // namespace

QString DestinationFileFor(const QString& dataFile) {
    return ChangeExtensionFindExisting(dataFile, QStringLiteral(".KVP"));
}

QString DestinationListTarget(const JobModel& job, const ProgramPaths& paths) {
    if (job.dataFileName().isEmpty())
        return paths.settingsFile();
    return DestinationFileFor(job.dataFileName());
}

void SaveDestinationList(const QString& iniPath, const QStringList& names,
                         const QStringList& folders) {
    // The values must be found again by the exact line reader, which only
    // looks at the first line spelled exactly [Folder] and key lines spelled
    // exactly SendName= and SendFolder=. A case-blind INI service could put
    // them under a [folder] header or a sendname= line where that reader
    // never looks, so the section is edited line by line here; every other
    // line stays as it was.
    const QString nameText = ToCommaText(names);
    const QString folderText = ToCommaText(folders);
    if (HasLineBreak(nameText) || HasLineBreak(folderText)) {
        // The value would spill onto lines of its own and be lost.
        throw Error(tr("改行を含む送り先は保存できません"));
    }
    QStringList lines;
    if (QFileInfo::exists(iniPath)) {
        // A file that exists but cannot be read is not replaced: its other
        // sections would be lost.
        lines = SplitLines(ReadTextFile(iniPath));
    }
    qsizetype header = lines.indexOf(FolderHeader());
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        header = lines.size();
        lines.append(FolderHeader());
    }
    SetFolderKey(lines, header, QStringLiteral("SendName"), nameText);
    SetFolderKey(lines, header, QStringLiteral("SendFolder"), folderText);

    QString text;
    for (const QString& line : std::as_const(lines)) {
        text += line;
        text += QLatin1String("\r\n");
    }
    WriteFileAtomic(iniPath, EncodeText(text));
}

bool LoadSendFile(JobModel& job, const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    // The settings loader takes a file it cannot read for an empty one, which
    // would wipe the destination list; a destination file that is there but
    // unreadable is an error instead, raised before anything changes.
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw IOError(path, probe.errorString());
    }
    LoadSettings(job, path);
    job.setDataFileName(ChangeExtensionFindExisting(path, QStringLiteral(".KVX")));
    return true;
}

} // namespace velkar
