#pragma once

// What pairing a Live Photo needs to know of a QuickTime movie (.MOV): how
// long it runs, and the content identifier Apple's camera writes into both
// halves of a Live Photo (the still's maker note, the movie's metadata), so
// that a still and a clip that only share a name are told apart.
//
// Read box by box through the picture file reader in force, never the
// movie's data: the top-level boxes are walked by their headers (the 'mdat'
// of a long clip is jumped over, however large), then in 'moov' the movie
// header ('mvhd', or the tracks' media headers where it gives no length) and
// the QuickTime metadata ('meta' with its 'keys' and 'ilst'). Every size a
// box states is checked against its parent before it is followed, the walk
// ends after MaxBoxes headers, and the metadata is read only when it is at
// most MaxMetaBytes: a forged or damaged file costs a few kilobytes and
// gives what could be read.
//
// Called on workers only: the window thread never opens a file.

#include <QString>

namespace velkar {

struct QuickTimeClip {
    // The most box headers read in one file: a phone's movie has a handful
    // of top-level boxes and a few dozen in 'moov' before its metadata.
    static constexpr int MaxBoxes = 512;
    // The most bytes of the metadata box read: a phone writes well under
    // 4 KB of keys and values.
    static constexpr qint64 MaxMetaBytes = 64 * 1024;

    // The movie's length in milliseconds; -1 when the file does not say.
    qint64 durationMs = -1;
    // The value of "com.apple.quicktime.content.identifier"; empty when the
    // movie has none.
    QString contentId;
};

// The clip facts of the movie at path. Throws IOError when the file cannot
// be opened or read, or is not a regular file; a file that is not a
// QuickTime movie, or a damaged one, gives what could be read.
QuickTimeClip readQuickTimeClip(const QString& path);

} // namespace velkar
