#pragma once

// Text files are written in UTF-8. A file whose bytes are not valid UTF-8 is
// read as Shift-JIS (CP932), so that files from Japanese Windows systems open.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QFileDevice;

namespace velkar {

QString decodeText(const QByteArray& bytes);
// A text that begins with U+FEFF gets a byte-order mark in front, so that
// decodeText, which drops one, gives the text back whole.
QByteArray encodeText(const QString& text);
QByteArray encodeShiftJis(const QString& text); // for tests and interchange

// Copies text to out one byte per character (text.size() bytes, no NUL)
// and tells whether every character was ASCII; where one was not, out holds
// no meaningful byte for it. Paths and log fields are mostly plain ASCII,
// and this is the fast way through them: a run of ten thousand files passes
// millions of characters here, and the loop is vectorised where the
// encoder's set-up per string would cost more than the string.
bool narrowAscii(QStringView text, char* out);

// Splits text into lines; CR, LF and CR LF each end a line. A line end at
// the very end of the text starts no further line. When lineEnds is given it
// receives each line's own end ("" for a last line that has none).
QStringList splitLines(const QString& text, QStringList* lineEnds = nullptr);

// Reads a whole text file and decodes it; throws IOError.
QString readTextFile(const QString& path);
// Writes size bytes from data to file. Qt takes a write that the system cut
// short (the disk filled up on the way) for a success with fewer bytes and
// keeps no reason; writing the rest again makes the system say why it
// stopped, and Qt keeps that in file.errorString(). False when not
// everything was written.
bool writeFully(QFileDevice& file, const char* data, qint64 size);

// Writes bytes to path through a temporary file in the same folder that is
// flushed and renamed into place, so a failure never leaves half a file and
// leaves an existing file as it was; throws IOError. beforeSwitch, when
// given, runs once the new content is written and flushed, right before the
// rename; an exception from it cancels the write. The IOError of a failed
// write names the file and gives the system's reason (a full disk says so).
void writeFileAtomic(const QString& path, const QByteArray& bytes,
                     const std::function<void()>& beforeSwitch = {});

} // namespace velkar
