#include "sorting/RunJournal.h"

#include "sorting/JournalFormat.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <cstdio>
#include <sys/stat.h>
#endif

namespace velkar {

using namespace journal;

namespace {

// Hands out a file's complete lines one at a time, from a buffer of one
// chunk: memory stays the same whatever the file holds. A line longer than
// MaxLineLength is handed out as overlong, without its bytes; the bytes
// after the last line break are no line (cut short by a kill, or room
// reserved for more).
class LineStream {
public:
    LineStream(QFile& file, const QString& path) : m_file(file), m_path(path) {}

    // The next line, without its LF, in line; false at the end.
    bool next(QByteArray& line, bool& overlong) {
        line.resize(0);
        overlong = false;
        for (;;) {
            if (m_at == m_filled && !fill())
                return false;
            if (m_skipEmpty && line.isEmpty() && !overlong && passEmptyLines())
                continue;
            const char* begin = m_chunk.get() + m_at;
            const qsizetype available = m_filled - m_at;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', size_t(available)));
            const qsizetype length = lf ? lf - begin : available;
            if (!overlong && line.size() + length > MaxLineLength) {
                overlong = true;
                line.resize(0);
            }
            if (!overlong)
                line.append(begin, length);
            m_at += length;
            m_offset += length;
            if (lf) {
                ++m_at;
                ++m_offset;
                m_linesEnd = m_offset;
                return true;
            }
        }
    }

    // Where the last line handed out ends, after its LF.
    qint64 linesEnd() const { return m_linesEnd; }
    // From now on empty lines are passed over rather than handed out.
    void skipEmptyLines() { m_skipEmpty = true; }

private:
    static constexpr qsizetype Chunk = 256 * 1024;

    // Passes the line breaks at hand at once (a file of nothing else costs
    // a scan, not a call per line); whether there were any.
    bool passEmptyLines() {
        const char* data = m_chunk.get();
        qsizetype at = m_at;
        while (at < m_filled && data[at] == '\n')
            ++at;
        if (at == m_at)
            return false;
        m_offset += at - m_at;
        m_at = at;
        m_linesEnd = m_offset;
        return true;
    }

    bool fill() {
        const qint64 n = m_file.read(m_chunk.get(), Chunk);
        if (n < 0)
            throw IOError(m_path, m_file.errorString());
        m_at = 0;
        m_filled = qsizetype(n);
        return n > 0;
    }

    QFile& m_file;
    const QString& m_path;
    // A plain buffer rather than a QByteArray: the const data of a
    // QByteArray falls back to a shared one-byte array when it holds none,
    // and with that path in view an optimizing compiler can no longer bound
    // the scan in next() and warns of a read past the object. Here the
    // compiler sees the Chunk bytes every scan stays within.
    const std::unique_ptr<char[]> m_chunk = std::make_unique_for_overwrite<char[]>(Chunk);
    qsizetype m_at = 0;
    qsizetype m_filled = 0;
    qint64 m_offset = 0;
    qint64 m_linesEnd = 0;
    bool m_skipEmpty = false;
};

// The first line of the file, without its LF; empty when it has none
// within the bound a line can take.
QByteArray firstLine(QFile& file, const QString& path) {
    // Most heads fit the first read; a long data file path takes a second.
    for (const qint64 length : {qint64(1024), qint64(MaxLineLength)}) {
        const QByteArray start = readAt(file, path, 0, length);
        const qsizetype end = start.indexOf('\n');
        if (end >= 0)
            return start.left(end);
        if (start.size() < length)
            break;
    }
    return QByteArray();
}

// Reads the lines after the head into journal; each line costs the same,
// however many came before it.
void readLines(LineStream& lines, Journal& journal) {
    std::vector<bool> returned; // by number in journal.done
    const auto markReturned = [&](qsizetype number) {
        if (returned.size() <= size_t(number))
            returned.resize(size_t(journal.done.size()), false);
        if (!returned[size_t(number)]) {
            returned[size_t(number)] = true;
            journal.returned.append(int(number));
        }
    };
    QByteArray line;
    bool overlong = false;
    bool first = true; // the line right after the head, the only place of a "K"
    while (lines.next(line, overlong)) {
        const bool afterHead = std::exchange(first, false);
        if (overlong || line.isEmpty())
            continue; // not written by us: ignored rather than guessed at
        if (line == "D") {
            if (journal.unfinished)
                journal.done.append(*std::exchange(journal.unfinished, std::nullopt));
            journal.made.reset();
        } else if (line == "END" || line.startsWith("END,")) {
            journal.ended = true;
        } else if (line == "UNDONE") {
            // An older program's undo took back every file.
            journal.undone = true;
            for (qsizetype n = 0; n < journal.done.size(); ++n)
                markReturned(n);
        } else if (line.startsWith("UNDONE,")) {
            journal.undone = true;
        } else if (const std::optional<qint64> number = numberAfter(line, "R")) {
            if (*number < journal.done.size())
                markReturned(qsizetype(*number));
        } else if (line.startsWith("I,")) {
            const QByteArrayList fields = line.split(',');
            bool deviceOk = false;
            bool inodeOk = false;
            if (journal.unfinished && fields.size() == 3) {
                const FileIdentity identity{fields[1].toULongLong(&deviceOk),
                                            fields[2].toULongLong(&inodeOk)};
                if (deviceOk && inodeOk)
                    journal.made = identity;
            }
        } else if (line.startsWith("T,")) {
            const QStringList fields = fromCommaText(QString::fromUtf8(line));
            bool deviceOk = false;
            bool inodeOk = false;
            const FileIdentity identity{fields.value(1).toULongLong(&deviceOk),
                                        fields.value(2).toULongLong(&inodeOk)};
            if (fields.size() == 4 && deviceOk && inodeOk)
                journal.trashInfos.insert(unescape(fields[3]), identity);
        } else if (line.startsWith("K,")) {
            if (const std::optional<QString> token = parseToken(line); token && afterHead)
                journal.token = *token;
        } else if (line.startsWith("B,") || line.startsWith("C,")) {
            const std::optional<JournalEntry> entry = parseEntry(line, journal.version);
            if (!entry)
                continue;
            // A "B" still waiting for its "D" here failed.
            journal.unfinished.reset();
            journal.made.reset();
            if (line.startsWith('C')) {
                journal.clashes.append(*entry);
                continue;
            }
            journal.unfinished = entry;
        }
    }
}

} // namespace

std::optional<Journal> readJournal(const QString& path) {
    QFile file;
    if (!openRegular(file, path, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = sizeOf(file);
    if (size > MaxJournalSize)
        throw IOError(path, QCoreApplication::translate("velkar::RunJournal", "大きすぎます"));

    LineStream lines(file, path);
    QByteArray first;
    bool overlong = false;
    if (!lines.next(first, overlong) || overlong)
        return std::nullopt;
    const std::optional<Head> head = parseHead(first);
    if (!head)
        return std::nullopt;
    Journal journal;
    journal.version = head->version;
    journal.kind = head->kind;
    journal.dataFile = head->dataFile;
    lines.skipEmptyLines();
    readLines(lines, journal);
    journal.linesSize = lines.linesEnd();
    return journal;
}

JournalState readJournalState(const QString& path) {
    QFile file;
    JournalState state;
    if (!openRegular(file, path, QIODevice::ReadOnly))
        return state;
    const std::optional<Head> head = parseHead(firstLine(file, path));
    if (!head)
        return state;
    state.exists = true;
    state.kind = head->kind;
    state.ended = false;

    // The last complete line. A run writes its end only after every other
    // line, and an undo its marks in the same write as the "UNDONE" after
    // them, so the end of the file tells whether the journal is complete.
    constexpr qint64 Tail = 4096;
    const qint64 size = sizeOf(file);
    QByteArray tail = readAt(file, path, qMax<qint64>(0, size - Tail), Tail);
    while (tail.endsWith('\0'))
        tail.chop(1); // room reserved by a run cut short
    if (!tail.endsWith('\n'))
        return state;
    tail.chop(1);
    const QByteArrayView last = QByteArrayView(tail).sliced(tail.lastIndexOf('\n') + 1);
    const bool isRun = head->kind == RunKind::Move || head->kind == RunKind::Copy;
    if (const auto count = numberAfter(last, "END")) {
        state.ended = true;
        state.undoable = isRun ? int(*count) : 0;
    } else if (const auto left = numberAfter(last, "UNDONE")) {
        state.ended = true;
        state.undoable = isRun ? int(*left) : 0;
    } else if (last == "END" || last == "UNDONE" || numberAfter(last, "R")) {
        // An older program's journal, or an undo's marks without their
        // end: only the whole journal tells.
        const std::optional<Journal> journal = readJournal(path);
        state.ended = journal && journal->ended;
        state.undoable = journal ? journal->undoable() : 0;
    }
    return state;
}

bool journalHasEnded(const QString& path) {
    return readJournalState(path).ended;
}

QString setJournalAside(const QString& path) {
    for (int n = 0; n < 1000; ++n) {
        const QString aside = path + QStringLiteral(".unreadable") +
                              (n == 0 ? QString() : QStringLiteral("-%1").arg(n));
#ifdef Q_OS_WIN
        if (QFile::exists(aside))
            continue;
        if (!QFile::rename(path, aside))
            throw IOError(path, QCoreApplication::translate("velkar::RunJournal",
                                                            "名前を変えられませんでした"));
        return aside;
#else
        // The entry itself is renamed, whatever it is or leads to: nothing
        // is opened or followed.
        struct stat st;
        if (::lstat(QFile::encodeName(aside).constData(), &st) == 0)
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) !=
            0)
            throw IOError(path, qt_error_string(errno));
        return aside;
#endif
    }
    throw IOError(path, qt_error_string(EEXIST));
}

} // namespace velkar
