#include "images/ThumbnailPng.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <zlib.h>

namespace velkar {

namespace {

const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
constexpr qsizetype SignatureSize = 8;

// A thumbnail's text is a few hundred bytes; a larger chunk is skipped.
constexpr qsizetype MaxText = 64 * 1024;

// One chunk of a PNG held in memory: where its data starts and ends.
struct Chunk {
    QByteArray type;
    qsizetype start = 0; // of the chunk (its length field)
    qsizetype data = 0;  // of its data
    qsizetype length = 0;
    qsizetype end() const { return data + length + 4; } // after the CRC
};

// The chunk at offset; false when it does not lie whole within png.
bool chunkAt(const QByteArray& png, qsizetype offset, Chunk* chunk) {
    if (offset + 12 > png.size())
        return false;
    const quint32 length = qFromBigEndian<quint32>(png.constData() + offset);
    if (qint64(length) > qint64(png.size()) - offset - 12)
        return false;
    chunk->type = png.mid(offset + 4, 4);
    chunk->start = offset;
    chunk->data = offset + 8;
    chunk->length = qsizetype(length);
    return true;
}

bool isText(const QByteArray& type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

QByteArray keyOf(const QByteArray& png, const Chunk& chunk) {
    const QByteArray data = png.mid(chunk.data, qMin(chunk.length, qsizetype(80)));
    const qsizetype zero = data.indexOf('\0');
    return zero > 0 ? data.left(zero) : QByteArray();
}

// A zlib stream as a compressed text chunk holds it; empty when it does
// not inflate to at most limit bytes.
QByteArray inflated(const QByteArray& data, qsizetype limit) {
    QByteArray out(limit, Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())) != Z_OK)
        return {};
    out.truncate(qsizetype(length));
    return out;
}

// The value of a text chunk's data after its key: tEXt as is, zTXt and
// iTXt inflated where compressed (Qt compresses any value longer than 40
// characters).
QByteArray valueOf(const QByteArray& type, QByteArray value) {
    if (type == "zTXt") // compression method 0, then the stream
        return value.isEmpty() ? QByteArray() : inflated(value.mid(1), MaxText);
    if (type == "iTXt") {
        // compressed flag, method, language tag, translated key
        const bool compressed = value.size() >= 2 && value.at(0) == 1;
        const qsizetype language = value.indexOf('\0', 2);
        const qsizetype translated = language < 0 ? -1 : value.indexOf('\0', language + 1);
        value = translated < 0 ? QByteArray() : value.mid(translated + 1);
        return compressed ? inflated(value, MaxText) : value;
    }
    return value;
}

// A tEXt chunk: Latin-1 key, a zero byte, the value; the URI is
// percent-encoded ASCII and the rest are numbers, so every reader gets
// them uncompressed.
QByteArray textChunk(const QByteArray& key, const QByteArray& value) {
    const QByteArray body = QByteArray("tEXt") + key + '\0' + value;
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size() - 4), chunk.data());
    chunk += body;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
        crc.data());
    return chunk + crc;
}

bool startsWithHeader(const QByteArray& png, Chunk* header) {
    return png.startsWith(Signature) && chunkAt(png, SignatureSize, header) &&
           header->type == "IHDR" && header->length == 13;
}

} // namespace

bool ThumbnailPng::readHead(const QByteArray& png, PngHead* head) {
    Chunk chunk;
    if (!startsWithHeader(png, &chunk))
        return false;
    head->size = QSize(
        int(qMin<quint32>(qFromBigEndian<quint32>(png.constData() + chunk.data), quint32(INT_MAX))),
        int(qMin<quint32>(qFromBigEndian<quint32>(png.constData() + chunk.data + 4),
                          quint32(INT_MAX))));
    head->texts.clear();
    for (qsizetype offset = chunk.end(); chunkAt(png, offset, &chunk); offset = chunk.end()) {
        if (chunk.type == "IDAT" || chunk.type == "IEND")
            break;
        if (!isText(chunk.type) || chunk.length > MaxText)
            continue;
        const QByteArray data = png.mid(chunk.data, chunk.length);
        const qsizetype zero = data.indexOf('\0');
        if (zero > 0)
            head->texts.insert(data.left(zero), valueOf(chunk.type, data.mid(zero + 1)));
    }
    return true;
}

QByteArray ThumbnailPng::withTexts(const QByteArray& png, const Texts& texts) {
    Chunk chunk;
    if (!startsWithHeader(png, &chunk))
        return {};
    QByteArray out = png.left(chunk.end());
    for (const auto& [key, value] : texts)
        out += textChunk(key, value);
    qsizetype offset = chunk.end();
    for (; chunkAt(png, offset, &chunk); offset = chunk.end()) {
        const bool replaced =
            isText(chunk.type) && std::any_of(texts.cbegin(), texts.cend(), [&](const auto& t) {
                return t.first == keyOf(png, chunk);
            });
        if (!replaced)
            out += png.mid(chunk.start, chunk.end() - chunk.start);
    }
    // Whatever follows the last whole chunk stays as it was.
    out += png.mid(offset);
    return out;
}

} // namespace velkar
