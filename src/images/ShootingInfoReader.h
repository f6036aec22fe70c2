#pragma once

// Reads a photo's ShootingInfo: its date taken and the camera's record of
// it, from the EXIF of every kind the program shows. The kind is told by
// the file's first bytes (a PNG named .jpg is still read as PNG), and each
// kind is read where it keeps its EXIF, seeking over the rest:
//
// - JPEG: the APP1 "Exif" segment, found by walking the segments before the
//   compressed picture (and the frame header beyond it for the size).
// - TIFF and the RAW kinds built on it (CR2, NEF, NRW, ARW, DNG, ORF, RW2,
//   PEF, SRW and more): the first directory and the EXIF directory,
//   wherever in the file they are.
// - Fujifilm RAF: the JPEG the header points to, as above.
// - PNG: the eXIf chunk, before or after the picture's data.
// - WebP: the EXIF chunk of the extended format.
// - HEIC/HEIF and AVIF: the Exif item that the 'meta' box lists ('iinf')
//   and locates ('iloc'), read box by box, never the picture's data
//   (libheif reads through the whole file to list its boxes).
// - Canon CR3: the CMT1 and CMT2 boxes (a first directory and an EXIF
//   directory) in Canon's box of the 'moov' box.
//
// Every length a file states is checked against the file's size and a
// bound of its own before anything is read or allocated: a damaged or
// forged file costs a few kilobytes of reading, and ends in its
// modification time with ShootingInfo::problem set.
//
// Called on workers only: the window thread never opens or reads a
// picture file.

#include "images/ShootingInfo.h"

#include <QString>

namespace velkar {

// The shooting information of the file at path, read through the picture
// file reader in force (regular files only). A file without a date taken
// gets its modification time, marked TakenSource::FileModified. Throws
// IOError when the file cannot be opened or read, or is not a regular file.
ShootingInfo readShootingInfo(const QString& path);

} // namespace velkar
