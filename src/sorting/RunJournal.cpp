#include "sorting/RunJournal.h"

#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QByteArrayList>

#include <charconv>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velkar {

namespace {

const QLatin1String HeadTag("velkar-journal");
const QLatin1String Version("1");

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
    return !entry.folder.isEmpty() && directoryPart(entry.target) == entry.folder;
}

// A move of many files on one disk writes a line per rename, which costs
// about as much as the rename itself: the line is encoded straight into the
// journal's buffer, without a string of its own.
void appendEntryLine(QByteArray& out, char tag, const JournalEntry& entry) {
    char number[16];
    const auto converted = std::to_chars(number, number + sizeof number, entry.index);
    out += tag;
    out += ',';
    out.append(number, converted.ptr - number);
    for (const QString* field : {&entry.source, &entry.target}) {
        out += ',';
        appendQuotedUtf8(out, *field);
    }
    out += ',';
    appendQuotedUtf8(out, folderIsTargetsOwn(entry) ? QString() : entry.folder);
    out += '\n';
}

std::optional<JournalEntry> parseEntry(const QStringList& fields) {
    if (fields.size() != 5)
        return std::nullopt;
    bool ok = false;
    const int index = fields[1].toInt(&ok);
    if (!ok || index < 0)
        return std::nullopt;
    const QString folder = fields[4].isEmpty() ? directoryPart(fields[3]) : fields[4];
    return JournalEntry{index, fields[2], fields[3], folder};
}

QString reasonOf(const QFile& file) {
    return file.errorString();
}

} // namespace

std::optional<Journal> readJournal(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, reasonOf(file));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOError(path, reasonOf(file));

    // A line without its LF was cut short by a kill: it was never complete.
    QByteArrayList lines = bytes.split('\n');
    lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    const QStringList head = fromCommaText(QString::fromUtf8(lines.first()));
    if (head.size() != 4 || head[0] != HeadTag || head[1] != Version || !kindFromName(head[2]))
        return std::nullopt;

    Journal journal;
    journal.kind = *kindFromName(head[2]);
    journal.dataFile = head[3];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line == "D") {
            if (journal.unfinished)
                journal.done.append(*std::exchange(journal.unfinished, std::nullopt));
        } else if (line == "END") {
            journal.ended = true;
        } else if (line == "UNDONE") {
            journal.undone = true;
        } else if (line.startsWith("B,") || line.startsWith("C,")) {
            const std::optional<JournalEntry> entry =
                parseEntry(fromCommaText(QString::fromUtf8(line)));
            if (!entry)
                continue; // not written by us: ignored rather than guessed at
            // A "B" still waiting for its "D" here failed.
            journal.unfinished.reset();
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

bool journalHasEnded(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    const QByteArrayView endLine("\nEND\n");
    const QByteArrayView undoneLine("\nUNDONE\n");
    if (!file.seek(qMax<qint64>(0, file.size() - undoneLine.size())))
        return false;
    const QByteArray tail = file.readAll();
    return tail.endsWith(endLine) || tail.endsWith(undoneLine);
}

JournalWriter::JournalWriter(const QString& path, RunKind kind, const QString& dataFile)
    : m_file(path) {
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw IOError(path, reasonOf(m_file));
    QString head =
        HeadTag + QLatin1Char(',') + Version + QLatin1Char(',') + kindName(kind) + QLatin1Char(',');
    appendQuotedField(head, dataFile);
    append((head + QLatin1Char('\n')).toUtf8());
}

JournalWriter::JournalWriter(const QString& path) : m_file(path) {
    if (!m_file.open(QIODevice::ReadWrite))
        throw IOError(path, reasonOf(m_file));
    // After a kill the file may end in a part of a line, or in space
    // allocated for lines that never came.
    const QByteArray bytes = m_file.readAll();
    m_size = bytes.lastIndexOf('\n') + 1;
}

JournalWriter::~JournalWriter() {
    release();
}

void JournalWriter::release() {
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    m_capacity = 0;
    if (m_file.isOpen())
        m_file.resize(m_size);
}

void JournalWriter::grow(qint64 needed) {
    qint64 capacity = qMax<qint64>(m_capacity, 4096);
    while (capacity < needed)
        capacity *= 2;
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    m_capacity = 0;
#ifdef Q_OS_WIN
    // Windows gives a file that grows its disk space at once.
    if (!m_file.resize(capacity))
        throw IOError(m_file.fileName(), reasonOf(m_file));
#else
    // Space that is only reserved in name would make a store into the
    // mapping fault on a full disk: it is allocated now.
    if (const int error = ::posix_fallocate(m_file.handle(), 0, capacity))
        throw IOError(m_file.fileName(), qt_error_string(error));
#endif
    // QFile checks a mapping against the size it last read, which a resize
    // behind its back leaves stale (QTBUG-16285): asking for the size reads
    // it again, so that the map is not warned about as past the end.
    m_file.size();
    m_map = m_file.map(0, capacity);
    if (!m_map)
        throw IOError(m_file.fileName(), reasonOf(m_file));
    m_capacity = capacity;
}

namespace {
const QByteArray DoneLine = QByteArrayLiteral("D\n");
} // namespace

void JournalWriter::append(const QByteArray& lines, qint64 roomAfter) {
    if (m_size + lines.size() + roomAfter > m_capacity)
        grow(m_size + lines.size() + roomAfter);
    std::memcpy(m_map + m_size, lines.constData(), size_t(lines.size()));
    m_size += lines.size();
}

void JournalWriter::begin(const JournalEntry& entry) {
    m_line.resize(0); // keeps its memory for the next line
    appendEntryLine(m_line, 'B', entry);
    append(m_line, DoneLine.size());
}

void JournalWriter::done() {
    append(DoneLine); // its room was made by begin()
}

void JournalWriter::clash(const JournalEntry& entry) {
    m_line.resize(0);
    appendEntryLine(m_line, 'C', entry);
    append(m_line);
}

void JournalWriter::end() {
    append(QByteArrayLiteral("END\n"));
    release();
    if (!m_file.flush())
        throw IOError(m_file.fileName(), reasonOf(m_file));
#ifdef Q_OS_WIN
    const int synced = ::_commit(m_file.handle());
#else
    const int synced = ::fsync(m_file.handle());
#endif
    if (synced != 0)
        throw IOError(m_file.fileName(), qt_error_string(errno));
}

void markJournalUndone(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write("UNDONE\n") != 7 ||
        !file.flush())
        throw IOError(path, reasonOf(file));
}

} // namespace velkar
