#pragma once

// A look at the boxes of a HEIF file before libheif reads it. The canvas of
// a grid or an overlay is a size of its own, stored in the item's data, and
// libheif allocates it whole before it decodes a tile, checking it only
// against its limit of a side: a file of a few hundred bytes can ask for
// 32767 x 32767 pixels. libheif 1.15 gives no access to that data, so the
// few boxes that lead to it ('meta', 'iinf', 'iloc', 'idat') are read here,
// from bytes alone, whatever they hold.

#include <QByteArrayView>

namespace velkar {

class HeifBoxGuard {
public:
    // False when an item of data that is a grid or an overlay announces a
    // canvas beyond the decode limits, or one that cannot be read (its data
    // cut short, its location damaged). True for a file without such items,
    // and for bytes that are no HEIF file at all: libheif refuses those
    // itself.
    static bool derivedCanvasesWithinLimits(QByteArrayView data);
};

} // namespace velkar
