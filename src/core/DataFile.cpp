#include "core/DataFile.h"

#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/StatusTexts.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "util/BackgroundWriter.h"
#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What a path or folder holds that changes how it is written, as bits.
enum SpecialBits : unsigned { kComma = 1, kQuote = 2, kLineBreak = 4 };

// What one character of interest is, as a bit; 0 for any other character.
inline unsigned specialBit(char16_t c) {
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

// Encodes the character at p as UTF-8 at out (a surrogate pair as one
// character, any other surrogate as U+FFFD, like Qt's encoder) and returns
// the next character; end bounds the lookup of a pair's second half.
inline const char16_t* encodeOne(const char16_t* p, const char16_t* end, char*& out,
                                 unsigned& bits) {
    const char32_t c = *p++;
    if (c < 0x80) {
        bits |= specialBit(char16_t(c));
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xE000) {
        if (c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
            const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xEF);
            *out++ = char(0xBF);
            *out++ = char(0xBD);
        }
    } else {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

// Encodes s as UTF-8 at out, which has room for 3 * s.size() bytes,
// returns the end of what it wrote and ORs into bits the special characters
// it met. Names are mostly ASCII, so eight ASCII characters are taken at a
// time where the processor allows it; other characters go one by one.
char* encodeName(QStringView s, char* out, unsigned& bits) {
    const char16_t* const begin = s.utf16();
    const char16_t* const end = begin + s.size();
    const char16_t* p = begin;
    unsigned found = 0; // a local: stores through out may alias bits
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    // Two bits per ASCII character of v, from the first character up.
    const auto asciiMask = [&](__m128i v) {
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero)));
    };
    const auto scan = [&](__m128i v, const char16_t* at) {
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, comma), _mm_cmpeq_epi16(v, quote)),
                         _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (_mm_movemask_epi8(special) != 0) {
            for (int i = 0; i < 8; ++i)
                found |= specialBit(at[i]);
        }
    };
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned ascii = asciiMask(v);
        scan(v, p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
        if (ascii == 0xFFFF) {
            out += 8;
            p += 8;
            continue;
        }
        // Keep the ASCII characters in front, then encode the run of other
        // characters that follows one by one.
        const int lead = std::countr_one(ascii) / 2;
        out += lead;
        p += lead;
        do
            p = encodeOne(p, end, out, found);
        while (p < end && *p >= 0x80);
    }
    // The last few characters: when the last eight are all ASCII, each of
    // them took one byte, so they can be written again in one go over the
    // bytes already there.
    if (p < end && end - begin >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 8));
        if (asciiMask(v) == 0xFFFF) {
            scan(v, end - 8);
            const qsizetype rest = end - p;
            char* const at = out - (8 - rest);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(v, v));
            out += rest;
            p = end;
        }
    }
#endif
    while (p < end)
        p = encodeOne(p, end, out, found);
    bits |= found;
    return out;
}

// Like encodeName, with every double quote doubled: at most 3 bytes per
// character still.
char* encodeDoublingQuotes(QStringView s, char* out) {
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    unsigned bits = 0;
    while (p < end) {
        if (*p == u'"')
            *out++ = '"';
        p = encodeOne(p, end, out, bits);
    }
    return out;
}

// Collects bytes in a buffer and hands every full buffer to
// flush(QByteArray& buffer, qsizetype used), which may keep the buffer and
// leave another one in its place: saving a large job needs neither a UTF-16
// copy of the whole text nor one of its bytes.
template <typename Flush> class ChunkWriter {
public:
    explicit ChunkWriter(Flush& flush) : m_flush(flush) { m_buffer.resize(kChunk); }

    // Room for at least n more bytes at the returned place; commit(end)
    // keeps what was written there.
    char* reserve(qsizetype n) {
        if (m_used + n > m_buffer.size()) {
            flush();
            if (n > m_buffer.size())
                m_buffer.resize(n);
        }
        return m_buffer.data() + m_used;
    }
    void commit(const char* end) { m_used = end - m_buffer.constData(); }
    void flush() {
        if (m_used > 0)
            m_flush(m_buffer, m_used);
        m_used = 0;
        if (m_buffer.size() < kChunk)
            m_buffer.resize(kChunk);
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    Flush& m_flush;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

char* Append(char* out, QLatin1String s) {
    std::memcpy(out, s.data(), size_t(s.size()));
    return out + s.size();
}

// Writes "<s>" at out, quotes doubled, encoding s a second time only in the
// rare case it holds a quote.
char* appendQuoted(char* out, QStringView s, unsigned& bits) {
    *out++ = '"';
    char* const start = out;
    unsigned found = 0;
    out = encodeName(s, out, found);
    if (found & kQuote)
        out = encodeDoublingQuotes(s, start);
    bits |= found;
    *out++ = '"';
    return out;
}

// Produces the bytes of a data file through the flush of a ChunkWriter.
// Throws Error for an entry that holds a line break; the bytes flushed
// before it are then incomplete and must be thrown away.
template <typename Flush>
void writeDataFile(const QStringList& files, const QStringList& assignments, int current,
                   Flush&& flush) {
    if (files.isEmpty())
        return;
    ChunkWriter<std::remove_reference_t<Flush>> writer(flush);
    const QLatin1String crlf("\r\n");
    char* out = writer.reserve(64);
    out = Append(out, kPositionKey);
    out = Append(out, QLatin1String(QByteArray::number(current)));
    out = Append(out, crlf);
    writer.commit(out);
    const QString none;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        const QString& folder = i < assignments.size() ? assignments.at(i) : none;
        // Three bytes per character at most, quotes doubled included, and
        // room for the quotes, the comma and the line end.
        char* const line = writer.reserve(3 * (path.size() + folder.size()) + 8);
        unsigned bits = 0;
        if (!folder.isEmpty()) {
            out = appendQuoted(line, path, bits);
            *out++ = ',';
            out = appendQuoted(out, folder, bits);
        } else {
            out = encodeName(path, line, bits);
            if ((bits & kComma) || path.startsWith(u'"')) {
                // Unquoted, the reader would take such a line for two fields.
                out = appendQuoted(line, path, bits);
                out = Append(out, QLatin1String(",\"\""));
            }
        }
        if (bits & kLineBreak) {
            // One line per entry: such a name would come back as two entries,
            // one of them possibly an unrelated existing file.
            throw Error(tr("改行を含むファイル名は保存できません: %1").arg(path));
        }
        writer.commit(Append(out, crlf));
    }
    writer.flush();
}

QString cleanAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

QByteArray dataFileBytes(const QStringList& files, const QStringList& assignments, int current) {
    QByteArray bytes;
    writeDataFile(files, assignments, current, [&](QByteArray& buffer, qsizetype used) {
        bytes.append(buffer.constData(), used);
    });
    return bytes;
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
            return;
        }
        qsizetype pos = 0;
        content.files.append(extractQuoted(line, pos));
        ++pos; // the comma, or whatever stands there
        content.assignments.append(extractQuoted(line, pos));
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

void dropMissingFiles(DataFileContent& content) {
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
        if (fileExistsAt(content.files.at(i))) {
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

bool isDefaultDataFile(const QString& path, const ProgramPaths& paths) {
    if (path.isEmpty())
        return false;
    return samePath(cleanAbsolute(path), cleanAbsolute(paths.defaultDataFile()));
}

void saveDataFile(const JobModel& job, const QString& path, StatusSink& status) {
    status.showMessage(statusText::saving());
    if (path.isEmpty())
        throw Error(tr("データファイル名がありません"));
    // Written to a temporary file that replaces the old one only when it is
    // complete and flushed; on any failure the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IOError(path, file.errorString());
    {
        // The text is built here while another thread hands the chunks
        // already built to the system, which takes about as long.
        BackgroundWriter writer(file);
        const auto fail = [&](const QString& error) {
            file.cancelWriting();
            throw IOError(path, error);
        };
        writeDataFile(job.files(), job.assignments(), job.currentIndex(),
                      [&](QByteArray& buffer, qsizetype used) {
                          if (writer.failed())
                              fail(writer.finish());
                          buffer.resize(used);
                          writer.submit(std::exchange(buffer, writer.take()));
                      });
        const QString error = writer.finish();
        if (!error.isEmpty())
            fail(error);
    }
    if (!file.commit())
        throw IOError(path, file.errorString());
    status.showMessage(statusText::savingDone());
}

void saveDataFileAs(JobModel& job, const QString& path, const ProgramPaths& paths,
                    StatusSink& status) {
    job.setDataFileName(path);
    saveDataFile(job, path, status);
    job.setAutoSaveEnabled(isDefaultDataFile(path, paths));
}

DataLoadResult loadDataFile(JobModel& job, const QString& path, const ProgramPaths& paths,
                            StatusSink& status) {
    struct ClearMessage {
        StatusSink& status;
        ~ClearMessage() { status.showMessage(QString()); }
    };
    status.showMessage(statusText::readingData());
    const ClearMessage clearAtEnd{status};

    // Everything that can fail comes before the job is touched.
    if (QFileInfo(path).isDir())
        throw IOError(path, tr("フォルダです"));
    DataFileContent content = parseDataFile(readTextFile(path));
    dropMissingFiles(content);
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
    const QString sendFile = destinationFileFor(path);
    if (loadDestinationFile(job, sendFile)) {
        result.destinationsReplaced = true;
        result.destinationFile = sendFile;
    }
    // The data file keeps the name it was opened by, whatever name the
    // destination file gave.
    job.setDataFileName(path);
    job.setFiles(content.files, content.assignments, content.position);
    job.setAutoSaveEnabled(isDefaultDataFile(path, paths));
    result.position = job.currentIndex();
    return result;
}

} // namespace velkar
