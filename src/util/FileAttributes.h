#pragma once

// The attribute word of a directory entry, as searches with an attribute mask
// use it.

#include <QString>
#include <QtGlobal>

namespace velkar {

// Attribute word bits as a directory enumeration reports them. On POSIX:
// read-only when the owner cannot write, hidden when the name begins with a
// dot, directory; a plain file has the word 0.
enum : quint32 {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeIdAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
};

// Wanted-mask bits: which entries a search collects.
enum : quint8 {
    WantReadOnly = 0x01,
    WantHidden = 0x02,
    WantSystem = 0x04,
    WantArchive = 0x08,
    WantPlain = 0x10,
};

bool attributesMatch(quint8 wanted, quint32 attr);
// The attribute word of a path, a link counting as what it names; ok is
// false when it cannot be read. Fifos, sockets and devices carry
// SystemAttribute, so that a mask of 0x19 never collects them.
quint32 fileAttributes(const QString& path, bool* ok = nullptr);

} // namespace velkar
