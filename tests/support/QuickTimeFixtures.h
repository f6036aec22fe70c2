#pragma once

// QuickTime movie fixtures built box by box: a movie header of either
// version, a track whose media header gives the length, the metadata Apple's
// phones write ('meta' with 'hdlr', 'keys' and 'ilst'), and the file around
// them. Header-only, shared by tests and benchmarks.

#include "support/ExifFixtures.h"

#include <QByteArray>
#include <QList>

#include <utility>

namespace velkar::test {

inline QByteArray big64(quint64 v) {
    return big32(quint32(v >> 32)) + big32(quint32(v));
}

// An 'mvhd' or 'mdhd' box of version 0 or 1 stating duration in units of
// scale per second, followed by filler as the real boxes have.
inline QByteArray durationBox(const char* type, int version, quint32 scale, quint64 duration) {
    QByteArray content(1, char(version));
    content += QByteArray(3, '\0');
    if (version == 1)
        content += big64(0) + big64(0) + big32(scale) + big64(duration);
    else
        content += big32(0) + big32(0) + big32(scale) + big32(quint32(duration));
    return isoBox(type, content + QByteArray(80, '\0'));
}

// A track whose media header states the length.
inline QByteArray trackBox(quint32 scale, quint64 duration) {
    return isoBox("trak", isoBox("tkhd", QByteArray(84, '\0')) +
                              isoBox("mdia", durationBox("mdhd", 0, scale, duration) +
                                                 isoBox("hdlr", QByteArray(24, '\0'))));
}

// QuickTime metadata of text items: key names and their values in UTF-8.
inline QByteArray quickTimeMeta(const QList<std::pair<QByteArray, QByteArray>>& items) {
    QByteArray keys = big32(0) + big32(quint32(items.size()));
    QByteArray list;
    for (qsizetype i = 0; i < items.size(); ++i) {
        keys += big32(quint32(items.at(i).first.size() + 8)) + "mdta" + items.at(i).first;
        // An item's type is the key's index, which isoBox cannot spell.
        const QByteArray data = isoBox("data", big32(1) + big32(0) + items.at(i).second);
        list += big32(quint32(data.size() + 8)) + big32(quint32(i + 1)) + data;
    }
    const QByteArray handler = big32(0) + big32(0) + "mdta" + QByteArray(12, '\0') + '\0';
    return isoBox("meta", isoBox("hdlr", handler) + isoBox("keys", keys) + isoBox("ilst", list));
}

// The metadata a Live Photo's movie carries: its content identifier among
// other items.
inline QByteArray livePhotoMeta(const QByteArray& contentId) {
    return quickTimeMeta({{"com.apple.quicktime.location.accuracy.horizontal", "4.7"},
                          {"com.apple.quicktime.content.identifier", contentId},
                          {"com.apple.quicktime.still-image-time", "0"}});
}

// A movie file: its type, then the movie data of mdatBytes and the 'moov'
// box holding moov, or the 'moov' first when moovFirst.
inline QByteArray quickTimeMovie(const QByteArray& moov, qsizetype mdatBytes = 64,
                                 bool moovFirst = false) {
    const QByteArray type = isoBox("ftyp", QByteArray("qt  ") + big32(0) + "qt  ");
    const QByteArray data = isoBox("mdat", QByteArray(mdatBytes, '\x5a'));
    const QByteArray movie = isoBox("moov", moov);
    return moovFirst ? type + movie + data : type + isoBox("wide", {}) + data + movie;
}

// A Live Photo's movie: ms milliseconds long, with contentId when not
// empty.
inline QByteArray livePhotoMovie(qint64 ms, const QByteArray& contentId = {}) {
    return quickTimeMovie(durationBox("mvhd", 0, 600, quint64(ms) * 600 / 1000) +
                          trackBox(600, quint64(ms) * 600 / 1000) +
                          (contentId.isEmpty() ? QByteArray() : livePhotoMeta(contentId)));
}

} // namespace velkar::test
