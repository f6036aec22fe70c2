#pragma once

// HEVC through libavcodec, in place of the libde265 that libheif 1.15
// brings: the decoded pictures are the same to the bit (HEVC decoding is
// exact), but libavcodec takes about a third less time, and the decode of a
// phone's photo is what a user stepping through them waits for. A decoder
// plug-in of libheif's: libheif chooses it over libde265 for every HEVC
// image and tile, and falls back to libde265 when the caller names it.

namespace velkar {

class HeifHevcDecoder {
public:
    // libheif 1.15 keeps its decoders in a list without a lock and empties
    // it when its last user leaves: the decoder is added once, under a use
    // of libheif that lasts as long as the program, before any decode reads
    // the list. Safe to call from any thread, any number of times.
    static void registerOnce();
};

} // namespace velkar
