#include "sorting/RunJournal.h"

#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QByteArrayList>
#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

namespace {

QString notRegularReason() {
    return QCoreApplication::translate("velkar::RunJournal", "通常のﾌｧｲﾙではありません");
}

const QLatin1String HeadTag("velkar-journal");
constexpr int Version = 2;

QLatin1String kindName(RunKind kind) {
    switch (kind) {
    case RunKind::Move:
        return QLatin1String("move");
    case RunKind::Copy:
        return QLatin1String("copy");
    case RunKind::UndoMove:
        return QLatin1String("undo-move");
    case RunKind::UndoCopy:
        return QLatin1String("undo-copy");
    }
    return QLatin1String("move");
}

std::optional<RunKind> kindFromName(const QString& name) {
    for (RunKind kind : {RunKind::Move, RunKind::Copy, RunKind::UndoMove, RunKind::UndoCopy}) {
        if (name == kindName(kind))
            return kind;
    }
    return std::nullopt;
}

// Whether the folder is the target's own folder, as it is for every file a
// run sends: then the line leaves it out, a third less to encode per file.
bool folderIsTargetsOwn(const JournalEntry& entry) {
    // directoryPart(entry.target) == entry.folder, without making the
    // folder part anew for every line.
    const qsizetype n = entry.folder.size();
    if (n == 0 || !isPathSeparator(entry.folder.back()) || !entry.target.startsWith(entry.folder))
        return false;
    for (qsizetype i = n; i < entry.target.size(); ++i) {
        if (isPathSeparator(entry.target.at(i)))
            return false;
    }
    return true;
}

bool needsEscape(char c) {
    // Without short cuts, so that a loop over it can be vectorised.
    return (uchar(c) < 0x20) | (c == '%') | (c == 0x7f);
}

// A field in quotes, as in the logs, with "%" and control characters as
// "%XX": a journal line is one line whatever the name holds.
void appendEncodedField(QByteArray& out, QStringView field) {
    const qsizetype at = out.size();
    appendQuotedUtf8(out, field);
    const qsizetype end = out.size() - 1; // the closing quote
    // Counted without an early exit, which the compiler vectorises: every
    // file of a run passes two paths through here.
    const char* bytes = out.constData();
    qsizetype escapes = 0;
    for (qsizetype i = at + 1; i < end; ++i)
        escapes += needsEscape(bytes[i]);
    if (escapes == 0)
        return; // the usual case: nothing to escape
    const QByteArray inner = out.mid(at + 1, end - at - 1);
    out.truncate(at + 1);
    for (const char c : inner) {
        if (needsEscape(c)) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[uchar(c) >> 4];
            out += hex[uchar(c) & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

QString unescape(const QString& field) {
    if (!field.contains(QLatin1Char('%')))
        return field;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool ok = false;
        const int code = field.at(i) == QLatin1Char('%') ? field.mid(i + 1, 2).toInt(&ok, 16) : -1;
        if (ok && i + 2 < field.size()) {
            out += QChar(code);
            i += 2;
        } else {
            out += field.at(i);
        }
    }
    return out;
}

void appendNumber(QByteArray& out, quint64 number) {
    char text[24];
    const auto converted = std::to_chars(text, text + sizeof text, number);
    out.append(text, converted.ptr - text);
}

void appendIdentityLine(QByteArray& out, char tag, const FileIdentity& identity) {
    out += tag;
    out += ',';
    appendNumber(out, identity.device);
    out += ',';
    appendNumber(out, identity.inode);
    out += '\n';
}

void appendEntryLine(QByteArray& out, char tag, const JournalEntry& entry) {
    out += tag;
    out += ',';
    appendNumber(out, quint64(qMax(entry.index, 0)));
    out += ',';
    appendEncodedField(out, entry.source);
    out += ',';
    appendEncodedField(out, entry.target);
    out += ',';
    appendEncodedField(out, folderIsTargetsOwn(entry) ? QString() : entry.folder);
    out += '\n';
}

std::optional<JournalEntry> parseEntry(const QStringList& fields, int version) {
    if (fields.size() != 5)
        return std::nullopt;
    bool ok = false;
    const int index = fields[1].toInt(&ok);
    if (!ok || index < 0)
        return std::nullopt;
    const auto field = [&](int i) { return version >= 2 ? unescape(fields[i]) : fields[i]; };
    const QString target = field(3);
    const QString folder = fields[4].isEmpty() ? directoryPart(target) : field(4);
    return JournalEntry{index, field(2), target, folder};
}

// The number after "<tag>," in line, or nullopt when line is not such a line.
std::optional<qint64> numberAfter(QByteArrayView line, QByteArrayView tag) {
    if (!line.startsWith(tag) || line.size() <= tag.size() + 1 || line.at(tag.size()) != ',')
        return std::nullopt;
    bool ok = false;
    const qint64 number = line.sliced(tag.size() + 1).toLongLong(&ok);
    return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
}

struct Head {
    int version = 0;
    RunKind kind = RunKind::Move;
    QString dataFile;
};

std::optional<Head> parseHead(const QByteArray& line) {
    const QStringList fields = fromCommaText(QString::fromUtf8(line));
    if (fields.size() != 4 || fields[0] != HeadTag)
        return std::nullopt;
    bool ok = false;
    const int version = fields[1].toInt(&ok);
    const std::optional<RunKind> kind = kindFromName(fields[2]);
    if (!ok || version < 1 || version > Version || !kind)
        return std::nullopt;
    return Head{version, *kind, version >= 2 ? unescape(fields[3]) : fields[3]};
}

// Opens an existing journal when it is a regular file, so that a link to a
// device or a pipe is never read from or written to. False when there is
// none; throws IOError when there is something else, or it cannot be opened.
bool openRegular(QFile& file, const QString& path, QIODevice::OpenMode mode) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    if (!info.isFile())
        throw IOError(path, notRegularReason());
    file.setFileName(path);
    if (!file.open(mode))
        throw IOError(path, file.errorString());
    return true;
#else
    const int access = mode & QIODevice::WriteOnly
                           ? ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) |
                                 ((mode & QIODevice::Append) ? O_APPEND : 0)
                           : O_RDONLY;
    // Non-blocking: opening a pipe would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw IOError(path, qt_error_string(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IOError(path, notRegularReason());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOError(path, file.errorString());
    }
    return true;
#endif
}

qint64 sizeOf(QFile& file) {
#ifdef Q_OS_WIN
    return file.size();
#else
    struct stat st;
    return ::fstat(file.handle(), &st) == 0 ? qint64(st.st_size) : -1;
#endif
}

QByteArray readAt(QFile& file, const QString& path, qint64 at, qint64 length) {
    if (!file.seek(at))
        throw IOError(path, file.errorString());
    QByteArray bytes = file.read(length);
    if (file.error() != QFileDevice::NoError)
        throw IOError(path, file.errorString());
    return bytes;
}

// The first line of the file, without its LF; empty when it has none
// within the bound a head can take (a long data file path and some).
QByteArray headLine(QFile& file, const QString& path) {
    // Most heads fit the first read; a long data file path takes a second.
    for (const qint64 length : {qint64(1024), qint64(64 * 1024)}) {
        const QByteArray start = readAt(file, path, 0, length);
        const qsizetype end = start.indexOf('\n');
        if (end >= 0)
            return start.left(end);
        if (start.size() < length)
            break;
    }
    return QByteArray();
}

#ifndef Q_OS_WIN
// Makes the first size bytes of the file read as zeros without freeing its
// blocks; false where the system or the file system cannot, or the file is
// larger than a journal a start would read whole.
bool zeroKeepingBlocks(int fd, off_t size) {
#if defined(Q_OS_LINUX) && defined(FALLOC_FL_ZERO_RANGE) && !defined(VELKAR_PORTABLE_FILE_OPS)
    return size > 0 && size <= MaxJournalSize / 4 &&
           ::fallocate(fd, FALLOC_FL_ZERO_RANGE, 0, size) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(size);
    return false;
#endif
}
#endif

} // namespace

std::optional<Journal> readJournal(const QString& path) {
    QFile file;
    if (!openRegular(file, path, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = sizeOf(file);
    if (size > MaxJournalSize)
        throw IOError(path, QCoreApplication::translate("velkar::RunJournal", "大きすぎます"));
    const QByteArray bytes = readAt(file, path, 0, size);

    // A line without its LF was cut short by a kill: it was never complete.
    // Behind the last line there may be room reserved for more, all zeros.
    QByteArrayList lines = bytes.split('\n');
    lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    const std::optional<Head> head = parseHead(lines.first());
    if (!head)
        return std::nullopt;

    Journal journal;
    journal.version = head->version;
    journal.kind = head->kind;
    journal.dataFile = head->dataFile;
    journal.linesSize = bytes.lastIndexOf('\n') + 1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line == "D") {
            if (journal.unfinished)
                journal.done.append(*std::exchange(journal.unfinished, std::nullopt));
            journal.made.reset();
        } else if (line == "END" || line.startsWith("END,")) {
            journal.ended = true;
        } else if (line == "UNDONE") {
            // An older program's undo took back every file.
            journal.undone = true;
            for (int n = 0; n < journal.done.size(); ++n) {
                if (!journal.returned.contains(n))
                    journal.returned.append(n);
            }
        } else if (line.startsWith("UNDONE,")) {
            journal.undone = true;
        } else if (const std::optional<qint64> number = numberAfter(line, "R")) {
            if (*number < journal.done.size() && !journal.returned.contains(int(*number)))
                journal.returned.append(int(*number));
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
        } else if (line.startsWith("K,") && i == 1) {
            // Only a token as a run makes it: it becomes part of file names.
            const QByteArray token = line.mid(2);
            if (token.size() == 16 && std::all_of(token.cbegin(), token.cend(),
                                                  [](char c) { return std::isxdigit(uchar(c)); }))
                journal.token = QString::fromLatin1(token);
        } else if (line.startsWith("B,") || line.startsWith("C,")) {
            const std::optional<JournalEntry> entry =
                parseEntry(fromCommaText(QString::fromUtf8(line)), journal.version);
            if (!entry)
                continue; // not written by us: ignored rather than guessed at
            // A "B" still waiting for its "D" here failed.
            journal.unfinished.reset();
            journal.made.reset();
            if (line.startsWith('C')) {
                journal.clashes.append(*entry);
                continue;
            }
            journal.unfinished = entry;
            const QString folder = directoryPart(entry->target);
            if (!journal.targetFolders.contains(folder))
                journal.targetFolders.append(folder);
        }
    }
    return journal;
}

JournalState readJournalState(const QString& path) {
    QFile file;
    JournalState state;
    if (!openRegular(file, path, QIODevice::ReadOnly))
        return state;
    const std::optional<Head> head = parseHead(headLine(file, path));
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
        state.undoable =
            isRun && journal ? int(journal->done.size() - journal->returned.size()) : 0;
    }
    return state;
}

bool journalHasEnded(const QString& path) {
    return readJournalState(path).ended;
}

JournalWriter::JournalWriter(const QString& path, RunKind kind, const QString& dataFile,
                             const QString& token)
    : m_path(path) {
#ifdef Q_OS_WIN
    m_file.setFileName(path);
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        throw IOError(path, notRegularReason());
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        throw IOError(path, m_file.errorString());
#else
    // Whatever is at path is replaced only when it is a file of its own: a
    // link is refused rather than followed, so that a run never cuts short
    // the file it leads to, nor writes to a device.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw IOError(path, errno == ELOOP ? notRegularReason() : qt_error_string(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IOError(path, notRegularReason());
    }
    // The last run's journal is emptied where it lies. Its blocks are kept
    // as the room reserved for this run's lines, reading as zeros: freeing
    // them, as cutting the file to nothing does, waited for the disk right
    // after the last run had flushed it, tens of milliseconds in a
    // run of ten thousand files.
    if (zeroKeepingBlocks(fd, st.st_size)) {
        m_reserved = qint64(st.st_size);
    } else if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw IOError(path, qt_error_string(error));
    }
    m_file.setFileName(path);
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOError(path, m_file.errorString());
    }
#endif
    startLine();
    m_line += HeadTag.latin1();
    m_line += ',';
    appendNumber(m_line, Version);
    m_line += ',';
    m_line += kindName(kind).latin1();
    m_line += ',';
    appendEncodedField(m_line, dataFile);
    m_line += '\n';
    if (!token.isEmpty()) {
        m_line += "K,";
        m_line += token.toLatin1();
        m_line += '\n';
    }
    write(0);
}

JournalWriter::JournalWriter(const QString& path, const Journal& journal) : m_path(path) {
    if (!openRegular(m_file, path, QIODevice::ReadWrite))
        throw IOError(path, qt_error_string(ENOENT));
    m_size = journal.linesSize;
    m_reserved = sizeOf(m_file);
    if (!m_file.seek(m_size))
        throw IOError(path, m_file.errorString());
}

JournalWriter::~JournalWriter() {
    release();
}

void JournalWriter::release() {
    if (m_file.isOpen() && m_reserved > m_size)
        m_file.resize(m_size);
    m_reserved = m_size;
}

void JournalWriter::reserve(qint64 needed) {
    if (needed <= m_reserved)
        return;
    // Growing steps, up to 64 KB: a few hundred files a step, so that
    // reserving costs nothing beside the writes, while a run of a few files
    // takes a few kilobytes; a start finds an ended journal's end within the
    // few kilobytes it reads, as the room is cut off at the end.
    qint64 reserved = qMax<qint64>(m_reserved, 4096);
    while (reserved < needed)
        reserved += qMin<qint64>(reserved, 64 * 1024);
#ifdef Q_OS_WIN
    if (!m_file.resize(reserved))
        throw IOError(m_path, m_file.errorString());
#else
    // The space itself is allocated, not only promised, so that a full
    // disk shows here and not in a write of a line that must be stored.
    if (const int error = ::posix_fallocate(m_file.handle(), m_reserved, reserved - m_reserved))
        throw IOError(m_path, qt_error_string(error));
#endif
    m_reserved = reserved;
}

// Whether the journal is still the file this writer made, at its length:
// another program may have cut it short, removed it or put another file in
// its place, and lines written on would then be lost to the next start.
void JournalWriter::check() {
#if defined(Q_OS_LINUX) && defined(STATX_NLINK) && !defined(VELKAR_PORTABLE_FILE_OPS)
    // Only the link count and the size are asked for. fstat() would ask for
    // the times too, and a file whose times were read gets exact times on
    // its next change: every line written would then update the journal's
    // inode on disk, where otherwise it is updated once per clock tick.
    struct statx sx;
    if (::statx(m_file.handle(), "", AT_EMPTY_PATH, STATX_NLINK | STATX_SIZE, &sx) != 0)
        throw IOError(m_path, qt_error_string(errno));
    const quint64 links = sx.stx_nlink;
    const qint64 size = qint64(sx.stx_size);
#elif !defined(Q_OS_WIN)
    struct stat st;
    if (::fstat(m_file.handle(), &st) != 0)
        throw IOError(m_path, qt_error_string(errno));
    const quint64 links = st.st_nlink;
    const qint64 size = qint64(st.st_size);
#endif
#ifndef Q_OS_WIN
    if (links == 0)
        throw IOError(m_path,
                      QCoreApplication::translate("velkar::RunJournal",
                                                  "ほかのﾌﾟﾛｸﾞﾗﾑに削除されたか置き換えられました"));
    if (size < m_reserved)
        throw IOError(m_path, QCoreApplication::translate("velkar::RunJournal",
                                                          "ほかのﾌﾟﾛｸﾞﾗﾑに短くされました"));
#endif
}

// Starts the next line in m_line, whose memory is kept, with the "D" waiting
// to go out with it: the two leave in one write.
void JournalWriter::startLine() {
    m_line.resize(0);
    if (m_doneWaiting)
        m_line += "D\n";
}

// Writes m_line in one write, and keeps roomAfter bytes reserved behind it.
void JournalWriter::write(qint64 roomAfter) {
    reserve(m_size + m_line.size() + roomAfter);
#ifdef Q_OS_WIN
    if (m_file.write(m_line) != m_line.size())
        throw IOError(m_path, m_file.errorString());
#else
    // Straight to the system, at the end of the lines: the line is one
    // write() (a second only should the system take part of it), without
    // the layers of QIODevice around it for every file of a run.
    const char* data = m_line.constData();
    qint64 left = m_line.size();
    qint64 at = m_size;
    while (left > 0) {
        const ssize_t n = ::pwrite(m_file.handle(), data, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw IOError(m_path, qt_error_string(n < 0 ? errno : ENOSPC));
        data += n;
        at += n;
        left -= n;
    }
#endif
    m_doneWaiting = false;
    m_size += m_line.size();
    startWriteBack();
    // The reserved room lies behind every line: a journal shorter than the
    // lines written was cut short, even when this write made it longer again.
    if (m_reserved > m_size)
        check();
}

// The lines go to the disk as the run goes, without waiting for them:
// the flush at the end then finds little left to write, instead of the
// whole journal of a long run at once.
void JournalWriter::startWriteBack() {
#if defined(Q_OS_LINUX) && defined(SYNC_FILE_RANGE_WRITE) && !defined(VELKAR_PORTABLE_FILE_OPS)
    constexpr qint64 Step = 256 * 1024;
    if (m_size - m_writtenBack < Step)
        return;
    // Only a head start: whether the lines reached the disk is the flush's
    // to say, so a failure here is left to it.
    ::sync_file_range(m_file.handle(), m_writtenBack, m_size - m_writtenBack,
                      SYNC_FILE_RANGE_WRITE);
    m_writtenBack = m_size;
#endif
}

namespace {
// Room kept behind a begin line: its "I", its "D" and the run's "END".
constexpr qint64 RoomAfterBegin = 2 + 48 + 2 + 24;
} // namespace

void JournalWriter::begin(const JournalEntry& entry) {
    startLine();
    appendEntryLine(m_line, 'B', entry);
    write(RoomAfterBegin);
}

void JournalWriter::trashClaims(const QList<std::pair<QString, FileIdentity>>& infos) {
    startLine();
    for (const auto& [path, identity] : infos) {
        appendIdentityLine(m_line, 'T', identity);
        m_line.chop(1);
        m_line += ',';
        appendEncodedField(m_line, path);
        m_line += '\n';
    }
    write(0);
}

void JournalWriter::made(const FileIdentity& identity) {
    startLine();
    appendIdentityLine(m_line, 'I', identity);
    write(0);
}

void JournalWriter::done() {
    m_doneWaiting = true;
}

void JournalWriter::clash(const JournalEntry& entry) {
    startLine();
    appendEntryLine(m_line, 'C', entry);
    write(24);
}

void JournalWriter::end(int doneCount) {
    startLine();
    m_line += "END,";
    appendNumber(m_line, quint64(qMax(doneCount, 0)));
    m_line += '\n';
    write(0);
    release();
#ifdef Q_OS_WIN
    const int synced = ::_commit(m_file.handle());
#else
    const int synced = ::fsync(m_file.handle());
#endif
    if (synced != 0)
        throw IOError(m_path, qt_error_string(errno));
}

void markJournalUndone(const QString& path, const QList<int>& returned, int left) {
    QFile file;
    if (!openRegular(file, path, QIODevice::WriteOnly | QIODevice::Append))
        throw IOError(path, qt_error_string(ENOENT));
    // One write: a start that finds "UNDONE" at the end finds every mark.
    QByteArray lines;
    for (const int number : returned) {
        lines += "R,";
        appendNumber(lines, quint64(number));
        lines += '\n';
    }
    lines += "UNDONE,";
    appendNumber(lines, quint64(qMax(left, 0)));
    lines += '\n';
    if (file.write(lines) != lines.size())
        throw IOError(path, file.errorString());
}

} // namespace velkar
