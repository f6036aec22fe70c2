#include "core/DataFile.h"

#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "core/TimeShift.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cstring>
#include <optional>
#include <utility>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

namespace {

const QLatin1String kPositionKey("CurrentPosition=");
// The field that carries an entry's time correction ("<time-shift:+3600>",
// seconds) behind its companions. A version that knows two fields passes
// over it; one that reads companions takes it for a file that is not there
// and lets it go, as it does any vanished companion. No path looks like it:
// the program's paths are absolute, and '<' and '>' are no part of a
// Windows path at all, as with the trash's assignment.
const QLatin1String kTimeShiftMark("<time-shift:");

// The seconds of a time correction field; empty when field is none.
std::optional<qint64> timeShiftOfField(QStringView field) {
    if (!field.startsWith(kTimeShiftMark) || !field.endsWith(u'>'))
        return std::nullopt;
    QStringView number = field.sliced(kTimeShiftMark.size()).chopped(1);
    if (number.startsWith(u'+'))
        number = number.sliced(1);
    bool ok = false;
    const qint64 seconds = number.toLongLong(&ok);
    if (!ok || seconds < -MaxTimeShift || seconds > MaxTimeShift)
        return std::nullopt;
    return seconds;
}

QString tr(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

// Calls fn with each line of text; CR, LF and CR LF end a line, as in
// splitLines, without building the list of lines first.
template <typename Fn> void forEachLine(QStringView text, Fn&& fn) {
    const QChar* const data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = data[i].unicode();
        if (c == u'\r' || c == u'\n') {
            fn(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && data[i + 1].unicode() == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        fn(text.sliced(start));
}

// A quoted string from pos: when the text there begins with a double quote,
// the text up to the next double quote that is not doubled, each doubled
// quote read as one (an unclosed string runs to the end); otherwise the empty
// string, and pos stays where it was.
QString extractQuoted(QStringView line, qsizetype& pos) {
    if (pos >= line.size() || line[pos] != u'"')
        return QString();
    ++pos;
    QString out;
    while (pos < line.size()) {
        const qsizetype quote = line.indexOf(u'"', pos);
        if (quote < 0) {
            out += line.sliced(pos);
            pos = line.size();
            break;
        }
        out += line.sliced(pos, quote - pos);
        if (quote + 1 < line.size() && line[quote + 1] == u'"') {
            out += u'"';
            pos = quote + 2;
        } else {
            pos = quote + 1;
            break;
        }
    }
    return out;
}

void replaceUnpairedSurrogates(QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
}

// What a path or folder holds that changes how it is written, found in one
// pass: a save checks 100,000 names for four kinds of character.
struct NameContent {
    bool comma = false;
    bool lineBreak = false;
    bool surrogate = false;
};

NameContent scanName(QStringView name) {
    NameContent found;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u',')
            found.comma = true;
        else if (u == u'\r' || u == u'\n')
            found.lineBreak = true;
        else if (QChar::isSurrogate(u))
            found.surrogate = true;
    }
    return found;
}

QString cleanAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// The bytes of count entries, entry i's path and folder given by pathAt(i)
// and folderAt(i): the job's own entries are written without copying them
// into lists first.
template <typename PathAt, typename FolderAt, typename CompanionsAt, typename ShiftAt>
QByteArray encodeDataFile(qsizetype count, PathAt pathAt, FolderAt folderAt,
                          CompanionsAt companionsAt, ShiftAt shiftAt, int current) {
    if (count == 0)
        return QByteArray();
    // The names are encoded straight into one buffer: a UTF-8 character
    // takes at most three bytes per UTF-16 unit, a doubled quote six.
    qsizetype room = 64;
    for (qsizetype i = 0; i < count; ++i) {
        room += 6 * (pathAt(i).size() + folderAt(i).size()) + 8;
        for (const QString& companion : companionsAt(i))
            room += 6 * companion.size() + 3;
        if (shiftAt(i) != 0)
            room += 40;
    }
    QByteArray bytes(room, Qt::Uninitialized);
    char* out = bytes.data();
    QStringEncoder utf8(QStringEncoder::Utf8);
    const auto put = [&](QStringView text, const NameContent& content) {
        if (!content.surrogate) {
            out = utf8.appendToBuffer(out, text);
            return;
        }
        // Qt's encoder writes "?" for half a surrogate pair; the data file
        // has always held U+FFFD there, as a reader that decodes it expects.
        QString fixed = text.toString();
        replaceUnpairedSurrogates(fixed);
        out = utf8.appendToBuffer(out, fixed);
    };
    const auto putLatin1 = [&](QLatin1String text) {
        std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    };
    const auto putQuoted = [&](const QString& name, const NameContent& content) {
        *out++ = '"';
        if (name.contains(QLatin1Char('"')))
            put(quotedField(name).sliced(1).chopped(1), content);
        else
            put(name, content);
        *out++ = '"';
    };
    const QLatin1String crlf("\r\n");
    putLatin1(kPositionKey);
    putLatin1(QLatin1String(QByteArray::number(current)));
    putLatin1(crlf);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = pathAt(i);
        const QString& folder = folderAt(i);
        const QStringList& companions = companionsAt(i);
        const qint64 shift = shiftAt(i);
        const NameContent inPath = scanName(path);
        const NameContent inFolder = scanName(folder);
        // One line per entry: such a name would come back as two entries,
        // one of them possibly an unrelated existing file.
        if (inPath.lineBreak || inFolder.lineBreak)
            throw Error(tr("改行を含むファイル名は保存できません: %1").arg(path));
        // Unquoted, a path with a comma (or a leading quote) would be read
        // back as two fields: it is written quoted with an empty folder.
        if (folder.isEmpty() && companions.isEmpty() && shift == 0 && !inPath.comma &&
            !path.startsWith(QLatin1Char('"'))) {
            put(path, inPath);
        } else {
            putQuoted(path, inPath);
            *out++ = ',';
            putQuoted(folder, inFolder);
            // Companions follow as further quoted fields, which a reader
            // that knows only two fields passes over: an older version
            // reads the line as the picture with its folder.
            for (const QString& companion : companions) {
                const NameContent inCompanion = scanName(companion);
                if (inCompanion.lineBreak)
                    throw Error(tr("改行を含むファイル名は保存できません: %1").arg(companion));
                *out++ = ',';
                putQuoted(companion, inCompanion);
            }
            if (shift != 0) {
                *out++ = ',';
                putLatin1(QLatin1String(timeShiftField(shift)));
            }
        }
        putLatin1(crlf);
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

} // namespace

QByteArray timeShiftField(qint64 seconds) {
    return QByteArrayLiteral("\"") + kTimeShiftMark.latin1() +
           (seconds < 0 ? QByteArray::number(seconds)
                        : QByteArrayLiteral("+") + QByteArray::number(seconds)) +
           QByteArrayLiteral(">\"");
}

QByteArray dataFileBytes(const QStringList& files, const QStringList& assignments, int current,
                         const QList<QStringList>& companions, const QList<qint64>& timeShifts) {
    const QString none;
    const QStringList noCompanions;
    return encodeDataFile(
        files.size(), [&](qsizetype i) -> const QString& { return files.at(i); },
        [&](qsizetype i) -> const QString& {
            return i < assignments.size() ? assignments.at(i) : none;
        },
        [&](qsizetype i) -> const QStringList& {
            return i < companions.size() ? companions.at(i) : noCompanions;
        },
        [&](qsizetype i) { return timeShifts.value(i); }, current);
}

QByteArray dataFileBytes(const QList<JobEntry>& entries, int current) {
    return encodeDataFile(
        entries.size(), [&](qsizetype i) -> const QString& { return entries.at(i).file; },
        [&](qsizetype i) -> const QString& { return entries.at(i).assignment; },
        [&](qsizetype i) -> const QStringList& { return entries.at(i).companions; },
        [&](qsizetype i) { return entries.at(i).timeShift; }, current);
}

QByteArray dataFileBytes(const DataFileContent& content) {
    return dataFileBytes(content.files, content.assignments, content.position, content.companions,
                         content.timeShifts);
}

DataFileContent parseDataFile(QStringView text) {
    // A byte-order mark left by an editor would hide the position line.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);

    DataFileContent content;
    bool first = true;
    bool hasPosition = false;
    forEachLine(text, [&](QStringView line) {
        if (first) {
            first = false;
            if (line.startsWith(kPositionKey)) {
                hasPosition = true;
                bool ok = false;
                const int value = line.sliced(kPositionKey.size()).toInt(&ok);
                content.position = ok && value >= 0 ? value : -1;
                return;
            }
        }
        if (!line.contains(u',')) {
            content.files.append(line.toString());
            content.assignments.append(QString());
            content.companions.append(QStringList());
            content.timeShifts.append(0);
            return;
        }
        qsizetype pos = 0;
        content.files.append(extractQuoted(line, pos));
        ++pos; // the comma, or whatever stands there
        content.assignments.append(extractQuoted(line, pos));
        QStringList companions;
        qint64 shift = 0;
        while (pos + 1 < line.size() && line[pos] == u',' && line[pos + 1] == u'"') {
            ++pos;
            QString companion = extractQuoted(line, pos);
            if (const std::optional<qint64> seconds = timeShiftOfField(companion))
                shift = *seconds;
            else if (!companion.isEmpty())
                companions.append(std::move(companion));
        }
        content.companions.append(std::move(companions));
        content.timeShifts.append(shift);
    });
    if (!hasPosition || content.position >= content.files.size())
        content.position = -1;
    return content;
}

bool fileExistsAt(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
#if defined(Q_OS_UNIX)
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
#else
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
#endif
}

namespace {

// Drops the entries whose files are gone, as dropMissingFiles does, asking
// control between the files; false when it was told to stop.
bool dropMissingFiles(DataFileContent& content, const DataFileReadControl& control) {
    const qsizetype n = content.files.size();
    QStringList files;
    QStringList assignments;
    QList<QStringList> companions;
    QList<qint64> timeShifts;
    files.reserve(n);
    assignments.reserve(n);
    companions.reserve(n);
    timeShifts.reserve(n);
    // Walking from the last file to the first and lowering the position
    // whenever a file at or before it goes is the same as lowering it once
    // for each dropped file at or before its original value.
    int position = content.position;
    for (qsizetype i = 0; i < n; ++i) {
        if (control.stopRequested && control.stopRequested())
            return false;
        if (control.progress)
            control.progress(i, n);
        if (control.fileExists(content.files.at(i))) {
            files.append(content.files.at(i));
            assignments.append(content.assignments.value(i));
            // A companion deleted since is let go; the picture stays.
            QStringList travelling = content.companions.value(i);
            if (!travelling.isEmpty())
                travelling.removeIf(
                    [&control](const QString& c) { return !control.fileExists(c); });
            companions.append(std::move(travelling));
            timeShifts.append(content.timeShifts.value(i));
        } else if (i <= content.position) {
            --position;
        }
    }
    if (control.progress)
        control.progress(n, n);
    content.files = std::move(files);
    content.assignments = std::move(assignments);
    content.companions = std::move(companions);
    content.timeShifts = std::move(timeShifts);
    content.position = position;
    return true;
}

// The text of a data file, read only from a regular file. Opening without
// waiting lets a FIFO be told apart before anything reads from it, where a
// plain open would block until a writer came, perhaps never.
QString readRegularTextFile(const QString& path) {
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw IOError(path, qt_error_string(errno));
    struct stat st;
    const int statError = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (statError != 0)
            throw IOError(path, qt_error_string(statError));
        throw IOError(path, S_ISDIR(st.st_mode) ? tr("フォルダです")
                                                : tr("通常のファイルではありません"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOError(path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOError(path, file.errorString());
    return decodeText(bytes);
#else
    if (QFileInfo(path).isDir())
        throw IOError(path, tr("フォルダです"));
    return readTextFile(path);
#endif
}

} // namespace

void dropMissingFiles(DataFileContent& content) {
    dropMissingFiles(content, DataFileReadControl{});
}

bool isDefaultDataFile(const QString& path, const ProgramPaths& paths) {
    if (path.isEmpty())
        return false;
    return samePath(cleanAbsolute(path), cleanAbsolute(paths.defaultDataFile()));
}

void writeDataFile(const QList<JobEntry>& entries, int current, const QString& path) {
    if (path.isEmpty())
        throw Error(tr("データファイル名がありません"));
    // Written to a temporary file that replaces the old one only when it is
    // complete and flushed; on any failure the old file stays as it was, and
    // the error gives the system's reason. A QSaveFile of its own here would
    // put a cut-off file in place when the disk fills up while a small job
    // waits in Qt's buffer: commit() does not notice that flushing failed.
    writeFileAtomic(path, dataFileBytes(entries, current));
}

void nameDataFile(JobModel& job, const QString& path, const ProgramPaths& paths) {
    job.setDataFileName(path);
    job.setAutoSaveEnabled(isDefaultDataFile(path, paths));
}

DestinationFilesRead readDestinationFiles(const QStringList& files, const Settings& settings,
                                          const Options& options) {
    DestinationFilesRead read;
    if (files.isEmpty())
        return read;
    JobModel scratch;
    scratch.settings = settings;
    scratch.options = options;
    for (const QString& file : files)
        read.found = loadDestinationFile(scratch, file) || read.found;
    read.settings = scratch.settings;
    read.options = scratch.options;
    read.destinations = scratch.destinations().mid(1, scratch.destinationCount() - 2);
    read.dataFile = scratch.dataFileName();
    return read;
}

bool applyDestinationFiles(JobModel& job, const DestinationFilesRead& read) {
    if (!read.found)
        return false;
    job.settings = read.settings;
    job.options = read.options;
    job.setDestinations(read.destinations);
    job.setDataFileName(read.dataFile);
    return true;
}

DataFileRead readDataFile(const QString& path, const ProgramPaths& paths, const Settings& settings,
                          const Options& options, const DataFileReadControl& control) {
    DataFileRead read;
    read.path = path;
    read.content = parseDataFile(readRegularTextFile(path));
    DataFileContent& content = read.content;
    // A path written by hand may be relative: it means the same wherever
    // the program was started, relative to the data file.
    const QString folder = QFileInfo(path).absolutePath();
    int named = 0; // entries that name a file at all
    QString firstNamed;
    for (qsizetype i = 0; i < content.files.size(); ++i) {
        QString& file = content.files[i];
        if (file.isEmpty())
            continue;
        file = resolveRelativePath(file, folder);
        if (!isTrashAssignment(content.assignments.at(i)))
            content.assignments[i] = resolveRelativePath(content.assignments.at(i), folder);
        // Most entries have no companion: the list is not touched then, so
        // that it is not copied for nothing.
        if (!content.companions.at(i).isEmpty()) {
            for (QString& companion : content.companions[i])
                companion = resolveRelativePath(companion, folder);
        }
        if (named++ == 0)
            firstNamed = file;
    }
    if (!dropMissingFiles(content, control)) {
        read.stopped = true;
        return read;
    }
    if (named > 0 && content.files.isEmpty()) {
        // Not a job whose pictures were all deleted, but pictures that
        // cannot be reached (a drive not mounted): loading the empty job
        // would let the next save wipe every assignment.
        throw Error(tr("ﾌｧｲﾙが1つも見つかりません: %1").arg(directoryPart(firstNamed)));
    }
    read.droppedFiles = named - int(content.files.size());
    if (content.position < 0) {
        content.position = -1;
        for (qsizetype i = 0; i < content.assignments.size(); ++i) {
            if (content.assignments.at(i).isEmpty()) {
                content.position = int(i);
                break;
            }
        }
    }

    const QString sendFile = destinationFileFor(path);
    read.destinations = readDestinationFiles({sendFile}, settings, options);
    if (read.destinations.found)
        read.destinationFile = sendFile;
    read.isDefault = isDefaultDataFile(path, paths);
    return read;
}

DataLoadResult applyDataFile(JobModel& job, DataFileRead read) {
    DataLoadResult result;
    if (read.stopped)
        return result;
    if (applyDestinationFiles(job, read.destinations)) {
        result.destinationsReplaced = true;
        result.destinationFile = read.destinationFile;
    }
    // The data file keeps the name it was opened by, whatever name the
    // destination file gave.
    job.setDataFileName(read.path);
    DataFileContent& content = read.content;
    QList<JobEntry> entries;
    entries.reserve(content.files.size());
    for (qsizetype i = 0; i < content.files.size(); ++i)
        entries.append(JobEntry{std::move(content.files[i]), std::move(content.assignments[i]),
                                content.companions.value(i), content.timeShifts.value(i)});
    job.setEntries(std::move(entries), content.position);
    job.setAutoSaveEnabled(read.isDefault);
    result.position = job.currentIndex();
    result.droppedFiles = read.droppedFiles;
    return result;
}

DataLoadResult loadDataFile(JobModel& job, const QString& path, const ProgramPaths& paths,
                            StatusSink& status) {
    struct ClearMessage {
        StatusSink& status;
        ~ClearMessage() { status.showMessage(QString()); }
    };
    status.showMessage(statusText::readingData());
    const ClearMessage clearAtEnd{status};
    return applyDataFile(job, readDataFile(path, paths, job.settings, job.options));
}

} // namespace velkar
