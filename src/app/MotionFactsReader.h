#pragma once

// What pairing a Live Photo reads of a file (see RawPairing.h): a QuickTime
// movie's length and content identifier, or a still's content identifier
// from its EXIF. Called on the gathering worker only.

#include "sorting/RawPairing.h"

#include <QString>

namespace velkar {

// The facts of the file at path; MotionFacts{} for a file that cannot be
// read, which then pairs with nothing.
MotionFacts readMotionFacts(const QString& path);

} // namespace velkar
