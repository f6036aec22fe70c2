#include "core/SettingsFile.h"

#include "core/Bursts.h"
#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/IniLineReader.h"
#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace velkar {

namespace {

// The exact line reader may fail on a file that exists but cannot be read;
// such a file gives the default, like a missing one.
QString readFolderValue(const QString& path, const QString& key) {
    try {
        return readIniLineValue(path, QStringLiteral("Folder"), key, QString());
    } catch (const Error&) {
        return QString();
    }
}

void readSettingSection(const IniFile& ini, Settings& s) {
    const QString section = QStringLiteral("Setting");
    s.asRename = ini.readBool(section, QStringLiteral("AsRename"), true);
    // Only the low 8 bits are kept, as the field is one byte wide.
    s.jpegScale =
        quint8(ini.readInteger(section, QStringLiteral("JPEGScale"), DefaultJpegScale) & 0xFF);
}

void readAdvancedSection(const IniFile& ini, Settings& s, Options& o) {
    const QString section = QStringLiteral("Advanced");
    const Settings d;
    const Options od;
    auto integer = [&](const char* key, int def) {
        return ini.readInteger(section, QLatin1String(key), def);
    };
    auto boolean = [&](const char* key, bool def) {
        return ini.readBool(section, QLatin1String(key), def);
    };
    auto string = [&](const char* key, const QString& def) {
        return ini.readString(section, QLatin1String(key), def);
    };
    s.fileBoxMaxWidth = integer("FileMaxWidth", d.fileBoxMaxWidth);
    s.destinationBoxRows = integer("SendNameCount", d.destinationBoxRows);
    s.fileCount = integer("FileCount", d.fileCount);
    s.graphicViewer = string("GraphicViewer", d.graphicViewer);
    s.scaleByte1 = integer("ScaleByte1", d.scaleByte1);
    s.scaleByte2 = integer("ScaleByte2", d.scaleByte2);
    s.scaleByte3 = integer("ScaleByte3", d.scaleByte3);
    o.advancedMenu = boolean("AdvancedMenu", od.advancedMenu);
    o.statusBar = boolean("StatusBar", od.statusBar);
    o.autoSave = boolean("AutoSave", od.autoSave);
    o.recursiveSearch = boolean("RecursiveSearch", od.recursiveSearch);
    o.addFile = boolean("AddFile", od.addFile);
    s.dataEditor = string("KVXEditor", d.dataEditor);
    o.jpegSpeed = boolean("JPEGLoadSpeed", od.jpegSpeed);
    o.jpegGrayScale = boolean("JPEGGrayScale", od.jpegGrayScale);
    o.autoScale = boolean("AutoScale", od.autoScale);
    o.numberSend = boolean("NumberSend", od.numberSend);
    s.pictureExtensions = pictureExtensionsFromList(string("PictureKinds", QString()));
    s.pairRawWithJpeg = boolean("PairRawWithJpeg", d.pairRawWithJpeg);
}

} // namespace

void loadSettings(JobModel& job, const QString& path) {
    const QStringList names = fromCommaText(readFolderValue(path, QStringLiteral("SendName")));
    QStringList folders = fromCommaText(readFolderValue(path, QStringLiteral("SendFolder")));
    // A folder written by hand may be relative: it means the same wherever
    // the program was started, relative to the file that names it.
    const QString folder = QFileInfo(path).absolutePath();
    for (QString& f : folders)
        f = resolveRelativePath(f, folder);

    // The service matches section names without regard to letter case and
    // treats a file it cannot read as an empty one.
    const IniFile ini(path);
    if (ini.hasSection(QStringLiteral("Setting")))
        readSettingSection(ini, job.settings);
    if (ini.hasSection(QStringLiteral("Advanced")))
        readAdvancedSection(ini, job.settings, job.options);

    job.setDestinations(destinationsWithStoredKeys(path, names, folders));

    if (job.settings.destinationBoxRows == 0)
        // As many rows as the cancel entry and the destinations, and one
        // more, which the built-in trash entry now takes.
        job.settings.destinationBoxRows = job.destinationCount();
}

QString readLanguageSetting(const QString& path) {
    const IniFile ini(path);
    return ini.readString(QStringLiteral("Advanced"), QStringLiteral("Language"), QString());
}

namespace {

const QString BurstGapSection = QStringLiteral("Setting");
const QString BurstGapKey = QStringLiteral("BurstGap");

} // namespace

qint64 readBurstGapMs(const IniFile& ini) {
    const QString text = ini.readString(BurstGapSection, BurstGapKey, QString()).trimmed();
    // Digits with a point, never the locale's comma: the file must mean the
    // same on every desktop.
    static const QRegularExpression decimal(QStringLiteral("^\\d{1,6}(\\.\\d*)?$"));
    if (!decimal.match(text).hasMatch())
        return DefaultBurstGapMs;
    const qint64 gapMs = std::llround(text.toDouble() * 10) * 100;
    return gapMs <= MaxBurstGapMs ? gapMs : DefaultBurstGapMs;
}

qint64 readBurstGapMs(const QString& path) {
    return readBurstGapMs(IniFile(path));
}

void writeBurstGapMs(IniFile& ini, qint64 gapMs) {
    // Whole seconds as they are ("2"), others with their tenth ("0.5").
    const qint64 tenths = qBound<qint64>(0, gapMs, MaxBurstGapMs) / 100;
    const QString text = tenths % 10 == 0
                             ? QString::number(tenths / 10)
                             : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    ini.writeString(BurstGapSection, BurstGapKey, text);
}

} // namespace velkar
