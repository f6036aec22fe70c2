#include "util/CommaText.h"

#include "util/TextCodec.h"

#include <QStringEncoder>

#include <cstring>

namespace velkar {

namespace {

bool isControlOrBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

bool needsQuotes(const QString& item) {
    for (const QChar c : item) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u',' || u == u'"' || (u >= 1 && u <= 31))
            return true;
    }
    return false;
}

} // namespace

QString toCommaText(const QStringList& items) {
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items.at(i);
        if (i > 0)
            text += QLatin1Char(',');
        if (needsQuotes(item)) {
            text += quotedField(item);
        } else if (item.isEmpty() && i == items.size() - 1) {
            // An empty last item written bare would leave the text ending in
            // a comma (or empty), which reads back one item short. Quoting it
            // keeps the two parallel destination lists the same length; a
            // list of one empty item becomes two double quotes this way too.
            text += QLatin1String("\"\"");
        } else {
            text += item;
        }
    }
    return text;
}

void appendQuotedField(QString& out, QStringView item) {
    out += QLatin1Char('"');
    if (!item.contains(QLatin1Char('"'))) {
        out += item;
    } else {
        for (const QChar c : item) {
            if (c == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += c;
        }
    }
    out += QLatin1Char('"');
}

namespace {

void appendEncodedUtf8(QByteArray& out, QStringView item) {
    out += '"';
    const qsizetype at = out.size();
    out.resize(at + item.size() * 3);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const char* end = utf8.appendToBuffer(out.data() + at, item);
    out.truncate(end - out.constData());
    // A double quote is one byte in UTF-8, never part of another character.
    if (item.contains(QLatin1Char('"'))) {
        const QByteArray field = out.mid(at).replace('"', "\"\"");
        out.truncate(at);
        out += field;
    }
    out += '"';
}

} // namespace

void appendQuotedUtf8(QByteArray& out, QStringView item) {
    // The logs and journals write a few for every file, and most are plain
    // ASCII without a quote: those are copied as they are, without the
    // encoder and the search for quotes.
    const qsizetype start = out.size();
    out.resize(start + item.size() + 2);
    char* to = out.data() + start;
    *to++ = '"';
    if (!narrowAscii(item, to) || std::memchr(to, '"', size_t(item.size()))) {
        out.truncate(start);
        appendEncodedUtf8(out, item);
        return;
    }
    to[item.size()] = '"';
}

QString quotedField(QStringView item) {
    QString out;
    out.reserve(item.size() + 2);
    appendQuotedField(out, item);
    return out;
}

QStringList fromCommaText(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isControlOrBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            // Taken in runs up to the next quote: a journal of a large run
            // holds some hundred thousand quoted paths.
            ++i;
            while (i < n) {
                qsizetype quote = text.indexOf(QLatin1Char('"'), i);
                if (quote < 0)
                    quote = n;
                item += QStringView(text).sliced(i, quote - i);
                i = quote;
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    item += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                if (i < n)
                    ++i; // the closing quote
                break;
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i) != QLatin1Char(',') && !isControlOrBlank(text.at(i)))
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

} // namespace velkar
