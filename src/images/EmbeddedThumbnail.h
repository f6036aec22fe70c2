#pragma once

// The small picture a file carries beside its full one, shown enlarged while
// the full picture decodes: a JPEG photo's EXIF thumbnail, a HEIC photo's
// thumbnail item, the EXIF thumbnail of a RAW file's preview. Made from the
// bytes a load already read (no second read of the file), on the worker that
// calls it, in milliseconds. A picture without one has none: an eighth of a
// 24-megapixel JPEG costs about what its fitted decode costs (libjpeg reads
// every coefficient either way), so it would come too late to stand in.

#include <QImage>

#include <atomic>

namespace velkar {

class Picture;

// The stand-in of a loaded picture that still needs decoding, upright; null
// when it carries none (PNG, GIF, TIFF, a HEIC photo without a thumbnail
// item, a JPEG photo without an EXIF thumbnail), when it does not decode, or
// when cancel is set meanwhile.
QImage embeddedThumbnail(const Picture& picture, const std::atomic_bool* cancel = nullptr);

} // namespace velkar
