#include "util/TextCodec.h"

#include "util/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace velkar {

namespace {

// Qt reaches the Windows code page 932 through ICU. Its table is the one
// Japanese Windows uses (0x815F is a backslash-like full-width character,
// 0x5C stays a backslash), which is what files from there hold.
constexpr const char* kShiftJisName = "CP932";

QString decodeShiftJis(const QByteArray& bytes) {
    QStringDecoder decoder(kShiftJisName);
    if (!decoder.isValid()) {
        // A Qt built without ICU: keep every byte as one character rather
        // than dropping the file's content.
        return QString::fromLatin1(bytes);
    }
    return decoder.decode(bytes);
}

} // namespace

bool narrowAscii(QStringView text, char* out) {
    // No early exit, so that the compiler makes vector code of the loop.
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        seen |= from[i];
        out[i] = char(from[i]);
    }
    return seen < 0x80;
}

bool writeFully(QFileDevice& file, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

QString decodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeShiftJis(bytes);
}

QByteArray encodeText(const QString& text) {
    // Every reader takes a mark at the very start of a file for the
    // encoding's and drops it; the text's own U+FEFF must come after one.
    if (text.startsWith(QChar(0xFEFF)))
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

QByteArray encodeShiftJis(const QString& text) {
    QStringEncoder encoder(kShiftJisName);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QStringList splitLines(const QString& text, QStringList* lineEnds) {
    QStringList lines;
    if (lineEnds)
        lineEnds->clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        qsizetype endLength = 1;
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            endLength = 2;
        if (lineEnds)
            lineEnds->append(text.mid(i, endLength));
        i += endLength - 1;
        start = i + 1;
    }
    if (start < n) {
        lines.append(text.mid(start));
        if (lineEnds)
            lineEnds->append(QString());
    }
    return lines;
}

QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOError(path, file.errorString());
    return decodeText(bytes);
}

void writeFileAtomic(const QString& path, const QByteArray& bytes,
                     const std::function<void()>& beforeSwitch) {
    QSaveFile file(path);
    // Unbuffered, so that every byte reaches the system in writeFully, which
    // gets the system's reason for a failure; a failure in flushing Qt's
    // buffer would come without one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IOError(path, file.errorString());
    // QSaveFile::commit() renames even when flushing its buffer fails, as it
    // does for a full disk when the content fits the buffer: flush and check
    // here, before anything can take the old file's place (unbuffered, there
    // is nothing left to flush, but the check costs nothing).
    if (!writeFully(file, bytes.constData(), bytes.size()) || !file.flush()) {
        const QString message = file.errorString();
        file.cancelWriting();
        throw IOError(path, message);
    }
    // An exception here leaves the file uncommitted, and QSaveFile drops its
    // temporary file.
    if (beforeSwitch)
        beforeSwitch();
    if (!file.commit())
        throw IOError(path, file.errorString());
}

} // namespace velkar
