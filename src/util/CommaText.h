#pragma once

// The comma text list form used by the destination lists and the number
// text: items joined by commas, quoted where needed, doubled quotes inside.

#include <QString>
#include <QStringList>

namespace velkar {

QString toCommaText(const QStringList& items);
QStringList fromCommaText(const QString& text);

} // namespace velkar
