#pragma once

// A video shown as a picture: its poster frame, read by libavformat and
// decoded by libavcodec. The poster is the picture the file names as its
// own (a cover attached to the clip) or else the video's first key frame,
// the frame a player shows at once. It is turned as the clip's display
// matrix says (a phone records a portrait clip sideways and notes the turn
// there) and widened by its pixel aspect ratio (a camcorder's 1440 x 1080
// is shown 1920 x 1080).
//
// The file is read through PictureFileReader::current(), a block at a time,
// never whole: a clip may be gigabytes. What a damaged or forged file can
// cost is bounded: the bytes probed for its container, the packets read
// before a key frame comes, the frame's size (the decode limits of every
// picture, DecodeLimits.h) and the time the whole read may take. Call it on
// a worker.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

namespace velkar {

// What the status panel says of a clip beside its poster.
struct VideoFacts {
    // The poster as shown: upright, at its display aspect ratio.
    QSize size;
    // The turn, clockwise in degrees (0, 90, 180 or 270), that makes the
    // stored frame upright.
    int rotation = 0;
    // -1 when the file does not say.
    qint64 durationMs = -1;
    // The video's codec as people name it ("H.264", "HEVC", "VP9").
    QString codec;
};

class VideoPoster {
public:
    // The poster of the clip at path with the facts about it. Throws Error
    // when the file cannot be read, is no clip of a known container, holds
    // no video that decodes, announces a frame beyond the decode limits, or
    // takes longer than the time bound; and when cancel is set meanwhile.
    static VideoPoster read(const QString& path, const std::atomic_bool* cancel = nullptr);

    const VideoFacts& facts() const { return m_facts; }
    // The poster at size (upright, as facts().size is), its aspect ratio as
    // the caller chose it; the whole poster when size is invalid. Converted
    // straight from the decoder's frame, at that size, so that a 4K frame
    // is never held as a whole picture only to be reduced.
    QImage image(const QSize& size = QSize()) const;

private:
    struct Frame;
    std::shared_ptr<const Frame> m_frame;
    VideoFacts m_facts;
};

// The duration as a clip's length is written: "0:12", "1:02:03"; empty when
// unknown.
QString videoDurationText(qint64 durationMs);

} // namespace velkar
