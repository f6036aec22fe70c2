#include "util/CaseFolding.h"

#include <QFile>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <dirent.h>
#include <memory>
#endif

namespace velkar {

namespace {

#if defined(Q_OS_LINUX)

#ifndef EXFAT_SUPER_MAGIC
#define EXFAT_SUPER_MAGIC 0x2011BAB0
#endif
#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif
constexpr long NtfsMagic = 0x5346544e; // the kernel's ntfs and ntfs3 drivers
constexpr long CifsMagic = 0xFF534D42;
constexpr long Smb2Magic = 0xFE534D42;

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A name with its ASCII letters turned to the other case; empty when it has
// no ASCII letter.
QByteArray otherCase(const char* name) {
    QByteArray swapped(name);
    bool changed = false;
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? swapped : QByteArray();
}

// Whether a name of the folder, asked for in the other letter case, leads to
// the same file. For the file systems whose folding depends on how they were
// mounted (NTFS's "nocase", ntfs-3g's "ignore_case", a Windows share): the
// answer of the folder itself, never a guess from the kind of file system.
bool lookupFoldsCase(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray swapped = otherCase(entry->d_name);
        if (swapped.isEmpty())
            continue;
        struct stat named;
        struct stat other;
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (::fstatat(dirFd, swapped.constData(), &other, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        return named.st_dev == other.st_dev && named.st_ino == other.st_ino;
    }
    return false;
}

bool probeFolder(const QString& folder) {
    const QByteArray native = folder.isEmpty() ? QByteArrayLiteral(".") : QFile::encodeName(folder);
    const FdCloser dir{::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        return false;
    struct statfs fs;
    if (::fstatfs(dir.fd, &fs) != 0)
        return false;
    switch (long(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return true;
    case NtfsMagic:
    case FUSE_SUPER_MAGIC:
    case CifsMagic:
    case Smb2Magic:
        return lookupFoldsCase(dir.fd);
    default:
        break;
    }
    // ext4, f2fs and tmpfs fold the names of a folder that carries the
    // casefold attribute.
    int flags = 0;
    return ::ioctl(dir.fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
}

#else

bool probeFolder(const QString&) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true; // NTFS and APFS as installed fold letter case
#else
    return false;
#endif
}

#endif

} // namespace

bool folderFoldsCase(const QString& folder) {
    return probeFolder(folder);
}

CaseFolding::CaseFolding() : m_probe(folderFoldsCase) {}

CaseFolding::CaseFolding(Probe probe) : m_probe(std::move(probe)) {}

bool CaseFolding::foldsNamesIn(const QString& folder) {
    const auto known = m_known.constFind(folder);
    if (known != m_known.cend())
        return *known;
    const bool folds = m_probe(folder);
    m_known.insert(folder, folds);
    if (folds)
        m_folding.insert(folder);
    return folds;
}

} // namespace velkar
