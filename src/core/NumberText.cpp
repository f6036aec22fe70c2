/*
 * Turns number texts into the ten button-to-destination indexes and back, builds the captions the
 * buttons show, and reads and writes number files. readNumberText does all the parsing;
 * parseNumberText only gathers what it hands on into an array. formatNumberText writes the indexes
 * in the comma form that readNumberText reads back.
 */
#include "core/NumberText.h"

#include "core/JobModel.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"
#include "util/WholeFile.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace velkar {

namespace {

QString trNum(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

} // namespace

void readNumberText(const QString& text, const std::function<void(int n, int index)>& take) {
    if (text.isEmpty()) {
        for (int n = 0; n < NumberButtonCount; ++n)
            take(n, n);
        return;
    }
    // Only an optional sign followed by decimal digits passes. Any other item leaves ok false and
    // throws, and so does a number too large for int, because toInt then fails.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QStringList items = fromCommaText(text);
    for (int n = 0; n < NumberButtonCount; ++n) {
        // Example: for "0,1,2", buttons 0 to 2 are handed on, then at n = 3 the error names item 4
        // and button 3.
        if (n >= items.size())
            throw Error(trNum("番号ﾃｷｽﾄ \"%1\" の項目が足りません: %2 番目の項目 (ﾎﾞﾀﾝ %3 の番号) "
                              "がありません。番号は 10 個必要です。")
                            .arg(text)
                            .arg(n + 1)
                            .arg(n));
        const QString& item = items.at(n);
        bool ok = false;
        const int index = decimal.match(item).hasMatch() ? item.toInt(&ok, 10) : 0;
        if (!ok)
            throw Error(trNum("番号ﾃｷｽﾄ \"%1\" の %2 番目の項目 \"%3\" (ﾎﾞﾀﾝ %4 の番号) は"
                              "整数ではありません。")
                            .arg(text)
                            .arg(n + 1)
                            .arg(item)
                            .arg(n));
        take(n, index);
    }
}

NumberMapping parseNumberText(const QString& text) {
    NumberMapping mapping{};
    // The array is returned only when all ten slots have been written; on a throw the caller gets
    // no array.
    readNumberText(text, [&](int n, int index) { mapping[size_t(n)] = index; });
    return mapping;
}

QString formatNumberText(const NumberMapping& mapping) {
    QStringList parts;
    for (const int index : mapping)
        parts << QString::number(index);
    return parts.join(QLatin1Char(','));
}

QStringList numberedEntryNames(const JobModel& job) {
    QStringList names = job.entryNames();
    names.removeLast(); // the trash entry, always last
    return names;
}

QString numberCaption(int n, int index, const QStringList& destinations) {
    // Example: n = 3 and index 7 with five destinations give "3 : ", so an index past the box
    // still yields a caption.
    const QString name =
        (index >= 0 && index < destinations.size()) ? destinations.at(index) : QString();
    return QString::number(n) + QStringLiteral(" : ") + name;
}

QString readNumberFile(const QString& path) {
    QByteArray bytes;
    readWholeFile(path, bytes);
    return decodeText(bytes);
}

void writeNumberFile(const QString& path, const QString& numberText) {
    // Digits, signs and commas are all ASCII, so a formatNumberText result is written byte for
    // byte, and decodeText reads it back.
    writeWholeFile(path, numberText.toLatin1());
}

} // namespace velkar
