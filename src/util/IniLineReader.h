#pragma once

// The exact line reader of the settings file, for the keys that must be read
// exactly as an older reader of the file read them: the first section whose
// header line is exactly [section], the first line in it that begins with
// key=, letter case included, the value untouched.

#include <QString>

namespace velkar {

// The value of key in the first [section] of the text file at path, or def
// when the file, the section or the key is missing or the file cannot be read.
QString readIniLineValue(const QString& path, const QString& section, const QString& key,
                         const QString& def);
// Whether line is a line of key: the text before its first "=" is key exactly.
bool isKeyLine(const QString& key, const QString& line);
// The text after the first "=", or empty when the line holds none.
QString lineValue(const QString& line);

} // namespace velkar
