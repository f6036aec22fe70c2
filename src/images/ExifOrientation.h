#pragma once

// The EXIF orientation of a JPEG picture and its stored thumbnail, read with
// libexif, and the turn or mirror that shows a decoded picture upright.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>

namespace velkar {

// The EXIF block of a JPEG file: the payload of its first APP1 segment
// that begins "Exif\0\0" (that header included, as libexif takes it), found
// by walking the segments that come before the compressed picture. Edited
// and exported photos put comments and other application segments before
// it. Empty when the file has none, or when a segment's length runs past
// the end of the data. The view points into jpegData.
QByteArrayView exifBlock(const QByteArray& jpegData);

// The orientation tag of the first image directory, 1 to 8 as EXIF numbers
// them (1: upright; 6: turned a quarter clockwise to be upright; 2, 4, 5, 7
// mirrored). 1 for a file without EXIF, or with a damaged or out-of-range
// value: a picture shown unturned is better than an error.
int exifOrientation(const QByteArray& jpegData);

// The small JPEG a camera stores in the EXIF block for quick previews, as
// its bytes; empty when the file has none.
QByteArray exifThumbnailData(const QByteArray& jpegData);

// Orientations 5 to 8 swap width and height.
bool swapsSides(int orientation);
QSize orientedSize(const QSize& stored, int orientation);

// The stored picture turned and mirrored so that it shows upright.
QImage orientedImage(const QImage& stored, int orientation);

// The part of the stored picture (of size stored) that shows as upright
// once turned upright: the inverse of orientedImage for a rectangle.
QRect storedRegion(const QRect& upright, const QSize& stored, int orientation);

} // namespace velkar
