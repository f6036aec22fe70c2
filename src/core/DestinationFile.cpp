#include "core/DestinationFile.h"

#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/SettingsFile.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/IniLineReader.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace velkar {

namespace {

QString folderHeader() {
    return QStringLiteral("[Folder]");
}

QString tr(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

// The line of the first header spelled exactly so, which is added at the
// end after a blank line when there is none.
qsizetype sectionHeader(QStringList& lines, const QString& header) {
    qsizetype at = lines.indexOf(header);
    if (at < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        at = lines.size();
        lines.append(header);
    }
    return at;
}

// Sets key=value in the section that begins at line header: the first key
// line there is replaced; a missing key goes after the section's last
// non-blank line, so it stays inside the section.
void setSectionKey(QStringList& lines, qsizetype header, const QString& key, const QString& value) {
    qsizetype end = header + 1;
    while (end < lines.size() && !lines.at(end).startsWith(u'['))
        ++end;
    const QString line = key + u'=' + value;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (isKeyLine(key, lines.at(i))) {
            lines[i] = line;
            return;
        }
    }
    qsizetype at = end;
    while (at > header + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, line);
}

void saveSections(const QString& iniPath, const QStringList& names, const QStringList& folders,
                  const QList<Destination>* keyed) {
    // The values must be found again by the exact line reader, which only
    // looks at the first line spelled exactly [Folder] and key lines spelled
    // exactly SendName= and SendFolder=. A case-blind INI service could put
    // them under a [folder] header or a sendname= line where that reader
    // never looks, so the section is edited line by line here; every other
    // line stays as it was.
    const QString nameText = toCommaText(names);
    const QString folderText = toCommaText(folders);
    if (hasLineBreak(nameText) || hasLineBreak(folderText)) {
        // The value would spill onto lines of its own and be lost.
        throw Error(tr("改行を含む送り先は保存できません"));
    }
    QStringList lines;
    if (QFileInfo::exists(iniPath)) {
        // A file that exists but cannot be read is not replaced: its other
        // sections would be lost.
        lines = splitLines(readTextFile(iniPath));
    }
    const qsizetype header = sectionHeader(lines, folderHeader());
    setSectionKey(lines, header, QStringLiteral("SendName"), nameText);
    setSectionKey(lines, header, QStringLiteral("SendFolder"), folderText);
    if (keyed) {
        // After [Folder], which an older reader reads up to the next header
        // only: the keys stay out of its sight.
        const QString keyHeader = u'[' + destinationKeySection() + u']';
        const qsizetype at = sectionHeader(lines, keyHeader);
        setSectionKey(lines, at, QStringLiteral("Names"), destinationKeyNamesText(*keyed));
        setSectionKey(lines, at, QStringLiteral("Keys"), destinationKeysText(*keyed));
    }

    QString text;
    for (const QString& line : std::as_const(lines)) {
        text += line;
        text += QLatin1String("\r\n");
    }
    writeFileAtomic(iniPath, encodeText(text));
}

} // namespace

QString destinationFileFor(const QString& dataFile) {
    return changeExtensionMatchingExisting(dataFile, QStringLiteral(".KVP"));
}

QString destinationListTarget(const JobModel& job, const ProgramPaths& paths) {
    if (job.dataFileName().isEmpty())
        return paths.settingsFile();
    return destinationFileFor(job.dataFileName());
}

void saveDestinationList(const QString& iniPath, const QStringList& names,
                         const QStringList& folders) {
    saveSections(iniPath, names, folders, nullptr);
}

void saveDestinationList(const QString& iniPath, const QList<Destination>& destinations) {
    QStringList names;
    QStringList folders;
    for (const Destination& d : destinations) {
        names.append(d.name);
        folders.append(d.folder);
    }
    saveSections(iniPath, names, folders, &destinations);
}

bool loadDestinationFile(JobModel& job, const QString& path) {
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
    loadSettings(job, path);
    job.setDataFileName(changeExtensionMatchingExisting(path, QStringLiteral(".KVX")));
    return true;
}

} // namespace velkar
