#include "sorting/JournalFormat.h"

#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar::journal {

namespace {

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

} // namespace

QString notRegularReason() {
    return QCoreApplication::translate("velkar::RunJournal", "通常のﾌｧｲﾙではありません");
}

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

void appendNumber(QByteArray& out, quint64 number) {
    char text[24];
    const auto converted = std::to_chars(text, text + sizeof text, number);
    out.append(text, converted.ptr - text);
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

void appendIdentityLine(QByteArray& out, char tag, const FileIdentity& identity) {
    out += tag;
    out += ',';
    appendNumber(out, identity.device);
    out += ',';
    appendNumber(out, identity.inode);
    out += '\n';
}

std::optional<QString> parseToken(QByteArrayView line) {
    if (!line.startsWith("K,"))
        return std::nullopt;
    const QByteArrayView token = line.sliced(2);
    if (token.size() != 16 ||
        !std::all_of(token.cbegin(), token.cend(), [](char c) { return std::isxdigit(uchar(c)); }))
        return std::nullopt;
    return QString::fromLatin1(token);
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

QByteArray headLine(RunKind kind, const QString& dataFile) {
    QByteArray line = HeadTag.latin1();
    line += ',';
    appendNumber(line, Version);
    line += ',';
    line += kindName(kind).latin1();
    line += ',';
    appendEncodedField(line, dataFile);
    line += '\n';
    return line;
}

std::optional<JournalEntry> parseEntry(QByteArrayView line, int version) {
    const QStringList fields = fromCommaText(QString::fromUtf8(line));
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

std::optional<qint64> numberAfter(QByteArrayView line, QByteArrayView tag) {
    if (!line.startsWith(tag) || line.size() <= tag.size() + 1 || line.at(tag.size()) != ',')
        return std::nullopt;
    bool ok = false;
    const qint64 number = line.sliced(tag.size() + 1).toLongLong(&ok);
    return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<Head> parseHead(QByteArrayView line) {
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

} // namespace velkar::journal
