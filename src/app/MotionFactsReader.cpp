#include "app/MotionFactsReader.h"

#include "images/QuickTimeClip.h"
#include "images/ShootingInfoReader.h"
#include "util/Errors.h"

namespace velkar {

MotionFacts readMotionFacts(const QString& path) {
    try {
        if (isLivePhotoMovie(path)) {
            const QuickTimeClip clip = readQuickTimeClip(path);
            return MotionFacts{clip.durationMs, clip.contentId};
        }
        return MotionFacts{-1, readShootingInfo(path).contentId};
    } catch (const Error&) {
        // Gone or unreadable since it was listed: it stays an entry of its
        // own, and the run or the viewer reports it when it gets there.
        return MotionFacts{};
    }
}

} // namespace velkar
