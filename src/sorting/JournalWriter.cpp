#include "sorting/JournalFormat.h"
#include "sorting/RunJournal.h"

#include "util/Errors.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

using namespace journal;

namespace {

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
    m_head = headLine(kind, dataFile);
    startLine();
    m_line += m_head;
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
    m_head = headLine(journal.kind, journal.dataFile);
    if (journal.version != Version || readAt(m_file, path, 0, m_head.size()) != m_head)
        m_head.clear(); // an older program's head: not checked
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
    // A head overwritten in place (zeros, say) changes neither the size nor
    // the file, but the next start would no longer take the journal for
    // one: the head must read back as written. It is in the page cache, so
    // this costs a copy of a few dozen bytes per line.
    if (!m_head.isEmpty()) {
        char head[512];
        const qsizetype length = qMin<qsizetype>(m_head.size(), sizeof head);
        if (::pread(m_file.handle(), head, size_t(length), 0) != length ||
            std::memcmp(head, m_head.constData(), size_t(length)) != 0)
            throw IOError(m_path, QCoreApplication::translate("velkar::RunJournal",
                                                              "ほかのﾌﾟﾛｸﾞﾗﾑに書き換えられました"));
    }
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
    // lines written was cut short, even when this write made it longer again
    // (its head then reads as zeros).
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
