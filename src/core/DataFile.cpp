#include "core/DataFile.h"

#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/Messages.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace velkar {

namespace {

const QLatin1String kPositionKey("CurrentPosition=");

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::DataFile", text);
}

// Calls fn with each line of text; CR, LF and CR LF end a line, as in
// SplitLines, without building the list of lines first.
template <typename Fn> void ForEachLine(QStringView text, Fn&& fn) {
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
QString ExtractQuoted(QStringView line, qsizetype& pos) {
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

void AppendQuoted(QString& out, const QString& s) {
    out += u'"';
    if (s.contains(u'"')) {
        QString doubled = s;
        doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out += doubled;
    } else {
        out += s;
    }
    out += u'"';
}

bool HasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

QString CleanAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

QByteArray DataFileBytes(const QStringList& files, const QStringList& assignments, int current) {
    if (files.isEmpty())
        return QByteArray();

    qsizetype size = 24;
    for (qsizetype i = 0; i < files.size(); ++i)
        size += files.at(i).size() + assignments.value(i).size() + 7;
    QString text;
    text.reserve(size);

    const QLatin1String crlf("\r\n");
    text += kPositionKey;
    text += QString::number(current);
    text += crlf;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        const QString folder = assignments.value(i);
        if (HasLineBreak(path) || HasLineBreak(folder)) {
            // One line per entry: such a name would come back as two entries,
            // one of them possibly an unrelated existing file.
            throw Error(tr("改行を含むファイル名は保存できません: %1").arg(path));
        }
        if (!folder.isEmpty()) {
            AppendQuoted(text, path);
            text += u',';
            AppendQuoted(text, folder);
        } else if (path.contains(u',') || path.startsWith(u'"')) {
            // Unquoted, the reader would take such a line for two fields.
            AppendQuoted(text, path);
            text += QLatin1String(",\"\"");
        } else {
            text += path;
        }
        text += crlf;
    }
    return EncodeText(text);
}

DataFileContent ParseDataFile(QStringView text) {
    // A byte-order mark left by an editor would hide the position line.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);

    DataFileContent content;
    bool first = true;
    bool hasPosition = false;
    ForEachLine(text, [&](QStringView line) {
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
            return;
        }
        qsizetype pos = 0;
        content.files.append(ExtractQuoted(line, pos));
        ++pos; // the comma, or whatever stands there
        content.assignments.append(ExtractQuoted(line, pos));
    });
    if (!hasPosition || content.position >= content.files.size())
        content.position = -1;
    return content;
}

bool FileExistsAt(const QString& path) {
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

void DropMissingFiles(DataFileContent& content) {
    const qsizetype n = content.files.size();
    QStringList files;
    QStringList assignments;
    files.reserve(n);
    assignments.reserve(n);
    // Walking from the last file to the first and lowering the position
    // whenever a file at or before it goes is the same as lowering it once
    // for each dropped file at or before its original value.
    int position = content.position;
    for (qsizetype i = 0; i < n; ++i) {
        if (FileExistsAt(content.files.at(i))) {
            files.append(content.files.at(i));
            assignments.append(content.assignments.value(i));
        } else if (i <= content.position) {
            --position;
        }
    }
    content.files = std::move(files);
    content.assignments = std::move(assignments);
    content.position = position;
}

bool IsDefaultDataFile(const QString& path, const ProgramPaths& paths) {
    if (path.isEmpty())
        return false;
    return SamePath(CleanAbsolute(path), CleanAbsolute(paths.defaultDataFile()));
}

void SaveDataFile(const JobModel& job, const QString& path, StatusSink& status) {
    status.showMessage(msg::Saving());
    if (path.isEmpty())
        throw Error(tr("データファイル名がありません"));
    WriteFileAtomic(path, DataFileBytes(job.files(), job.sendToList(), job.currentIndex()));
    status.showMessage(msg::SavingDone());
}

void SaveDataFileAs(JobModel& job, const QString& path, const ProgramPaths& paths,
                    StatusSink& status) {
    job.setDataFileName(path);
    SaveDataFile(job, path, status);
    job.setAutoSaveEnabled(IsDefaultDataFile(path, paths));
}

DataLoadResult LoadDataFile(JobModel& job, const QString& path, const ProgramPaths& paths,
                            StatusSink& status) {
    struct ClearMessage {
        StatusSink& status;
        ~ClearMessage() { status.showMessage(QString()); }
    };
    status.showMessage(msg::ReadingData());
    const ClearMessage clearAtEnd{status};

    // Everything that can fail comes before the job is touched.
    if (QFileInfo(path).isDir())
        throw IOError(path, tr("フォルダです"));
    DataFileContent content = ParseDataFile(ReadTextFile(path));
    DropMissingFiles(content);
    if (content.position < 0) {
        content.position = -1;
        for (qsizetype i = 0; i < content.assignments.size(); ++i) {
            if (content.assignments.at(i).isEmpty()) {
                content.position = int(i);
                break;
            }
        }
    }

    DataLoadResult result;
    const QString sendFile = DestinationFileFor(path);
    if (LoadSendFile(job, sendFile)) {
        result.destinationsReplaced = true;
        result.destinationFile = sendFile;
    }
    // The data file keeps the name it was opened by, whatever name the
    // destination file gave.
    job.setDataFileName(path);
    job.setFiles(content.files, content.assignments, content.position);
    job.setAutoSaveEnabled(IsDefaultDataFile(path, paths));
    result.position = job.currentIndex();
    return result;
}

} // namespace velkar
