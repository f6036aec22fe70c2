#pragma once

// String utilities on byte strings in the system code page, and the
// settings-file line reader. Lengths and positions count bytes unless a
// function says characters; character positions are 1-based.

#include <QByteArray>
#include <QString>

namespace velkar {

// The code page whose character rule the double-byte operations follow.
// The running system's code page is UTF-8 (a character is one whole UTF-8
// sequence); Shift-JIS (CP932) is selectable for files from Japanese systems.
enum class CodePage { Utf8, ShiftJis };
inline constexpr CodePage SystemCodePage = CodePage::Utf8;

// True when the byte begins a multi-byte character in the code page.
bool isLeadByte(char byte, CodePage cp = SystemCodePage);

QByteArray trimLeftBlanks(const QByteArray& s);
QByteArray trimRightBlanks(const QByteArray& s);
QByteArray trimBlanks(const QByteArray& s);
QByteArray groupThousands(const QByteArray& s);
QString groupThousands(const QString& s);
QByteArray zeroPadded(const QByteArray& s, int width);
QString zeroPadded(const QString& s, int width);

// The file name of a path without its folder and without its extension.
QString fileBaseName(const QString& path);

QByteArray cutFirstChar(QByteArray& s, CodePage cp = SystemCodePage);
int charCount(const QByteArray& s, CodePage cp = SystemCodePage);
QByteArray copyChars(const QByteArray& s, int index, int count, CodePage cp = SystemCodePage);
QByteArray cutLastChar(QByteArray& s, CodePage cp = SystemCodePage);

// Settings-file line reader: the value of key in the first [section] of the
// text file at path, or def. Header and key are matched exactly, letter case
// included.
QString readIniLineValue(const QString& path, const QString& section, const QString& key,
                     const QString& def);
bool isKeyLine(const QString& key, const QString& line);
QString lineValue(const QString& line);

} // namespace velkar
