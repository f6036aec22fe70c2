#pragma once

// What the journal's writer and its reader share: the text of its lines
// (see RunJournal.h for the form) and the way its file is opened, so that a
// journal is only ever read from and written to a regular file of its own.

#include "sorting/RunJournal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <optional>

namespace velkar::journal {

inline const QLatin1String HeadTag("velkar-journal");
constexpr int Version = 2;

// The longest line a journal of ours holds: three paths, each with every
// byte escaped, and some. A longer stretch without a line break is not ours
// (or is room reserved behind the last line) and is never held whole.
constexpr qsizetype MaxLineLength = 64 * 1024;

QLatin1String kindName(RunKind kind);
void appendNumber(QByteArray& out, quint64 number);
void appendEncodedField(QByteArray& out, QStringView field);
// An "I" or "T" line's start (tag, device and inode), ended by LF.
void appendIdentityLine(QByteArray& out, char tag, const FileIdentity& identity);
// A "B" or "C" line (tag), ended by LF.
void appendEntryLine(QByteArray& out, char tag, const JournalEntry& entry);
// The head line, ended by LF.
QByteArray headLine(RunKind kind, const QString& dataFile);

struct Head {
    int version = 0;
    RunKind kind = RunKind::Move;
    QString dataFile;
};
std::optional<Head> parseHead(QByteArrayView line);
// A field as written by appendEncodedField, its quotes already taken off,
// with its "%XX" escapes decoded.
QString unescape(const QString& field);
// The token of a "K" line, or nullopt when line is not one as a run writes
// it: a token becomes part of file names, so only that form is taken.
std::optional<QString> parseToken(QByteArrayView line);
std::optional<JournalEntry> parseEntry(QByteArrayView line, int version);
// The number after "<tag>," in line, or nullopt when line is not such a line.
std::optional<qint64> numberAfter(QByteArrayView line, QByteArrayView tag);

QString notRegularReason();
// Opens an existing journal when it is a regular file, so that a link to a
// device or a pipe is never read from or written to. False when there is
// none; throws IOError when there is something else, or it cannot be opened.
bool openRegular(QFile& file, const QString& path, QIODevice::OpenMode mode);
// The size of the open file, -1 when it cannot be told.
qint64 sizeOf(QFile& file);
// Up to length bytes at offset at; throws IOError.
QByteArray readAt(QFile& file, const QString& path, qint64 at, qint64 length);

} // namespace velkar::journal
