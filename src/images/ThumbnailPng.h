#pragma once

// What the thumbnail cache reads and changes in a PNG file without
// decoding it: the picture's size from its header chunk, and the text
// chunks before its pixel data, where the cache keeps which file a
// thumbnail belongs to. Reading the size first lets the cache refuse a file
// far larger than any thumbnail before it costs a single row of decoding.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSize>

namespace velkar {

struct PngHead {
    QSize size; // from the header chunk
    // The tEXt, zTXt and iTXt chunks before the pixels, by key, their values
    // inflated where they were compressed.
    QHash<QByteArray, QByteArray> texts;
};

class ThumbnailPng {
public:
    using Texts = QList<QPair<QByteArray, QByteArray>>;

    // The head of png; false when it is no PNG or its header chunk is not
    // whole.
    static bool readHead(const QByteArray& png, PngHead* head);
    // png with texts as uncompressed tEXt chunks right after the header
    // chunk, every text chunk of the same keys it held before taken out and
    // every other chunk left as it was. Empty when png is no PNG.
    static QByteArray withTexts(const QByteArray& png, const Texts& texts);
};

} // namespace velkar
