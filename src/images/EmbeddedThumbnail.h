#pragma once

// The small picture a file carries beside its full one, shown enlarged while
// the full picture decodes: a JPEG photo's EXIF thumbnail, a HEIC photo's
// thumbnail item, the EXIF thumbnail of a RAW file's preview. Made from the
// bytes a load already read (no second read of the file), on the worker that
// calls it. A large JPEG picture (or RAW preview) without one is decoded at
// an eighth of its size instead, which costs a fraction of the fitted decode.

#include <QImage>

#include <atomic>

namespace velkar {

class Picture;

// The stand-in of a loaded picture that still needs decoding, upright; null
// when it carries none (PNG, GIF, TIFF, a HEIC photo without a thumbnail, a
// small JPEG photo, which decodes quickly itself), when it does not decode,
// or when cancel is set meanwhile.
QImage embeddedThumbnail(const Picture& picture, const std::atomic_bool* cancel = nullptr);

} // namespace velkar
