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
#include <QSaveFile>
#include <QStringEncoder>

#include <cstring>
#include <type_traits>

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

// What a path or folder holds that changes how it is written, as bits (a
// plain word: a struct of flags returned by value costs a stall per name).
enum SpecialBits : unsigned { kComma = 1, kQuote = 2, kLineBreak = 4 };

// What one character of interest is, as a bit; 0 for any other character.
unsigned SpecialBit(char16_t c) {
    switch (c) {
    case u',':
        return kComma;
    case u'"':
        return kQuote;
    case u'\r':
    case u'\n':
        return kLineBreak;
    default:
        return 0;
    }
}

unsigned ScanSpecials(QStringView s) {
    // Every character of interest sorts at or below the comma, and most
    // characters of a name sort above it. Four characters at a time: a lane
    // below 0x2D borrows into its top bit when 0x2D is taken from it, and
    // lanes at 0x8000 and above are masked out by ~x. Only a group with
    // such a lane is looked at character by character.
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kTops = 0x8000800080008000ULL;
    unsigned bits = 0;
    const char16_t* p = s.utf16();
    qsizetype n = s.size();
    for (; n >= 4; p += 4, n -= 4) {
        quint64 x;
        std::memcpy(&x, p, sizeof x);
        if ((x - kOnes * 0x2D) & ~x & kTops)
            bits |= SpecialBit(p[0]) | SpecialBit(p[1]) | SpecialBit(p[2]) | SpecialBit(p[3]);
    }
    for (; n > 0; ++p, --n)
        bits |= SpecialBit(*p);
    return bits;
}

// Encodes text as UTF-8 (the encoding EncodeText gives) into a buffer of a
// fixed size and hands every full buffer to flush: saving a large job needs
// neither a UTF-16 copy of the whole text nor one of its bytes.
template <typename Flush> class ChunkWriter {
public:
    explicit ChunkWriter(Flush& flush) : m_flush(flush) { m_buffer.resize(kChunk); }

    // Room for n UTF-16 characters and a few quotes, commas and line ends.
    void reserveFor(qsizetype characters) {
        const qsizetype need = m_encoder.requiredSpace(characters) + 16;
        if (m_used + need > m_buffer.size())
            flush();
        if (need > m_buffer.size())
            m_buffer.resize(need);
    }
    void ascii(QLatin1String s) {
        std::memcpy(m_buffer.data() + m_used, s.data(), size_t(s.size()));
        m_used += s.size();
    }
    void text(QStringView s) {
        char* const start = m_buffer.data() + m_used;
        m_used += m_encoder.appendToBuffer(start, s) - start;
    }
    void quoted(const QString& s, bool hasQuote) {
        ascii(QLatin1String("\""));
        if (hasQuote) {
            QString doubled = s;
            doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            text(doubled);
        } else {
            text(s);
        }
        ascii(QLatin1String("\""));
    }
    void flush() {
        if (m_used > 0)
            m_flush(m_buffer.constData(), m_used);
        m_used = 0;
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    Flush& m_flush;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// Produces the bytes of a data file through flush(const char*, qsizetype).
// Throws Error for an entry that holds a line break; the bytes flushed
// before it are then incomplete and must be thrown away.
template <typename Flush>
void WriteDataFile(const QStringList& files, const QStringList& assignments, int current,
                   Flush&& flush) {
    if (files.isEmpty())
        return;
    ChunkWriter<std::remove_reference_t<Flush>> out(flush);
    const QLatin1String crlf("\r\n");
    out.reserveFor(32);
    out.ascii(kPositionKey);
    out.ascii(QLatin1String(QByteArray::number(current)));
    out.ascii(crlf);
    const QString none;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        const QString& folder = i < assignments.size() ? assignments.at(i) : none;
        const unsigned inPath = ScanSpecials(path);
        const unsigned inFolder = ScanSpecials(folder);
        if ((inPath | inFolder) & kLineBreak) {
            // One line per entry: such a name would come back as two entries,
            // one of them possibly an unrelated existing file.
            throw Error(tr("改行を含むファイル名は保存できません: %1").arg(path));
        }
        // Doubled quotes at most double the length.
        out.reserveFor(2 * (path.size() + folder.size()));
        if (!folder.isEmpty()) {
            out.quoted(path, inPath & kQuote);
            out.ascii(QLatin1String(","));
            out.quoted(folder, inFolder & kQuote);
        } else if ((inPath & kComma) || path.startsWith(u'"')) {
            // Unquoted, the reader would take such a line for two fields.
            out.quoted(path, inPath & kQuote);
            out.ascii(QLatin1String(",\"\""));
        } else {
            out.text(path);
        }
        out.ascii(crlf);
    }
    out.flush();
}

QString CleanAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

QByteArray DataFileBytes(const QStringList& files, const QStringList& assignments, int current) {
    QByteArray bytes;
    WriteDataFile(files, assignments, current,
                  [&](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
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
    // Written to a temporary file that replaces the old one only when it is
    // complete and flushed; on any failure the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IOError(path, file.errorString());
    WriteDataFile(job.files(), job.sendToList(), job.currentIndex(),
                  [&](const char* data, qsizetype size) {
                      if (file.write(data, size) != size) {
                          const QString message = file.errorString();
                          file.cancelWriting();
                          throw IOError(path, message);
                      }
                  });
    if (!file.commit())
        throw IOError(path, file.errorString());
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
