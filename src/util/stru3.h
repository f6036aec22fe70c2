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
bool IsLeadByte(char byte, CodePage cp = SystemCodePage);

QByteArray TrimLeftBlanks(const QByteArray& s);
QByteArray TrimRightBlanks(const QByteArray& s);
QByteArray TrimBlanks(const QByteArray& s);
QByteArray InsertCommas(const QByteArray& s);
QString InsertCommas(const QString& s);
QByteArray ZeroPad(const QByteArray& s, int width);
QString ZeroPad(const QString& s, int width);

// The file name of a path without its folder and without its extension.
QString ExtractBaseName(const QString& path);

QByteArray MbCutFirstChar(QByteArray& s, CodePage cp = SystemCodePage);
int MbLength(const QByteArray& s, CodePage cp = SystemCodePage);
QByteArray MbCopy(const QByteArray& s, int index, int count, CodePage cp = SystemCodePage);
QByteArray MbCutLastChar(QByteArray& s, CodePage cp = SystemCodePage);

// Settings-file line reader: the value of key in the first [section] of the
// text file at path, or def. Header and key are matched exactly, letter case
// included.
QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& def);
bool IsKeyLine(const QString& key, const QString& line);
QString LineValue(const QString& line);

} // namespace velkar
