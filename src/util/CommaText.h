#pragma once

// The comma text list form used by the destination lists and the number
// text: items joined by commas, quoted where needed, doubled quotes inside.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace velkar {

QString toCommaText(const QStringList& items);
QStringList fromCommaText(const QString& text);

// The item in double quotes, each double quote inside it doubled: the one
// quoted form of the comma text, the data file and the logs.
QString quotedField(QStringView item);
// The same, appended to out.
void appendQuotedField(QString& out, QStringView item);
// The same in UTF-8, appended to out: for the logs and journals, written a
// line per file, without a string of their own per line.
void appendQuotedUtf8(QByteArray& out, QStringView item);

} // namespace velkar
