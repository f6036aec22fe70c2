#include "util/FileDir.h"

#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <limits>
#include <memory>

#if defined(Q_OS_UNIX) && !defined(VELKAR_PORTABLE_DIR_ENUM)
#define VELKAR_POSIX_DIR_ENUM 1
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#else
#include <QDirIterator>
#endif

namespace velkar {

struct DirectoryListings::Listing {
    struct Entry {
        qsizetype offset;   // of the name in names
        unsigned char type; // as the directory reported it (a DT_ value)
    };
    QByteArray names; // every name followed by its NUL, in directory order
    std::vector<Entry> entries;
};

struct DirectoryListings::Store {
    QHash<QString, Listing> byDir;
};

DirectoryListings::DirectoryListings() : m_store(std::make_unique<Store>()) {}
DirectoryListings::~DirectoryListings() = default;

const DirectoryListings::Listing* DirectoryListings::find(const QString& dir) const {
    const auto it = m_store->byDir.constFind(dir);
    return it == m_store->byDir.cend() ? nullptr : &*it;
}

void DirectoryListings::keep(const QString& dir, Listing listing) {
    m_store->byDir.insert(dir, std::move(listing));
}

namespace {

#ifdef Q_OS_WIN
constexpr QChar kSeparator = u'\\';
bool isSeparator(QChar c) {
    return c == u'\\' || c == u'/' || c == u':';
}
#else
constexpr QChar kSeparator = u'/';
bool isSeparator(QChar c) {
    return c == u'/';
}
#endif

qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

bool isDotOrDotDot(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A wildcard pattern of a mask's file-name part: "*" matches any run of
// characters, "?" exactly one, letter case ignored. "*.*" matches every
// name, as it does in the masks this program has always used.
class Pattern {
public:
    explicit Pattern(const QString& pattern) {
        m_all = pattern == QLatin1String("*") || pattern == QLatin1String("*.*");
        m_folded = pattern.toCaseFolded();
        m_ascii = true;
        for (const QChar c : pattern) {
            if (c.unicode() >= 0x80) {
                m_ascii = false;
                break;
            }
        }
        if (m_ascii)
            m_asciiLower = pattern.toLatin1().toLower();
    }

    // name is in the file system's encoding (UTF-8 here); asciiName tells
    // whether every byte of it is below 0x80.
    bool matches(const char* name, qsizetype length, bool asciiName) const {
        if (m_all)
            return true;
        if (m_ascii && asciiName)
            return wildMatch(m_asciiLower.constData(), m_asciiLower.size(), name, length,
                             [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return matches(QFile::decodeName(QByteArray(name, length)));
    }

    bool matches(const QString& name) const {
        if (m_all)
            return true;
        const QString folded = name.toCaseFolded();
        return wildMatch(m_folded.constData(), m_folded.size(), folded.constData(), folded.size(),
                         [](QChar c) { return c; });
    }

private:
    // Iterative matching with one backtrack point for the last "*": linear
    // in practice, never exponential.
    template <typename C, typename Fold>
    static bool wildMatch(const C* p, qsizetype pn, const C* s, qsizetype sn, Fold fold) {
        qsizetype pi = 0, si = 0, starP = -1, starS = 0;
        while (si < sn) {
            if (pi < pn && p[pi] == C('*')) {
                starP = pi++;
                starS = si;
            } else if (pi < pn && (p[pi] == C('?') || p[pi] == fold(s[si]))) {
                ++pi;
                ++si;
            } else if (starP >= 0) {
                pi = starP + 1;
                si = ++starS;
            } else {
                return false;
            }
        }
        while (pi < pn && p[pi] == C('*'))
            ++pi;
        return pi == pn;
    }

    bool m_all = false;
    bool m_ascii = false;
    QString m_folded;
    QByteArray m_asciiLower;
};

// What one directory scan does: collect the entries whose name matches the
// pattern and whose attribute word the wanted mask accepts, report every
// matching entry to the callback, and optionally list the subdirectories
// that a deep walk enters (not hidden, not system, not a link).
struct ScanRequest {
    QString dir; // directory part as the caller spelled it, separator included
    const Pattern* pattern = nullptr;
    quint8 wanted = 0;
    PathList* result = nullptr;
    const EntryCallback* entryCallback = nullptr;
    QStringList* subfolders = nullptr;
    DirectoryListings* listings = nullptr; // where a read may be kept or found
};

#ifdef VELKAR_POSIX_DIR_ENUM

quint32 attributesFromStat(const struct stat& st, bool hidden) {
    quint32 a = hidden ? quint32(HiddenAttribute) : 0u;
    if (S_ISDIR(st.st_mode))
        a |= DirectoryAttribute;
    else if (!S_ISREG(st.st_mode))
        a |= SystemAttribute; // fifos, sockets and devices are no files to collect
    if (!(st.st_mode & S_IWUSR))
        a |= ReadOnlyAttribute;
    return a;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

void scanDirectory(const ScanRequest& rq) {
    const QByteArray nativeDir =
        rq.dir.isEmpty() ? QByteArrayLiteral(".") : QFile::encodeName(rq.dir);
    std::unique_ptr<DIR, DirCloser> dir(opendir(nativeDir.constData()));
    if (!dir)
        return; // a search finds nothing where it cannot look
    const int fd = dirfd(dir.get());
    const bool wantsRead = rq.wanted != 0;

    // One entry: its name and the type the directory reported.
    const auto handle = [&](const char* name, unsigned char type) {
        const qsizetype length = qsizetype(std::strlen(name));
        const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
        const bool hidden = name[0] == '.' && !dots;
        bool asciiName = true;
        for (qsizetype i = 0; i < length; ++i) {
            if (static_cast<unsigned char>(name[i]) >= 0x80) {
                asciiName = false;
                break;
            }
        }
        const bool nameMatches = rq.pattern->matches(name, length, asciiName);

        bool isLink = type == DT_LNK;
        struct stat st;
        bool haveStat = false;
        bool statFailed = false;
        auto statEntry = [&]() {
            if (haveStat || statFailed)
                return;
            if (fstatat(fd, name, &st, 0) == 0)
                haveStat = true;
            else
                statFailed = true;
        };
        if (type == DT_UNKNOWN) {
            // Some file systems do not fill in the type: ask for it.
            struct stat lst;
            if (fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0) {
                isLink = S_ISLNK(lst.st_mode);
                type = isLink                 ? DT_LNK
                       : S_ISDIR(lst.st_mode) ? DT_DIR
                       : S_ISREG(lst.st_mode) ? DT_REG
                                              : DT_FIFO; // any other special file
                if (!isLink) {
                    st = lst;
                    haveStat = true;
                }
            } else {
                statFailed = true;
            }
        }

        if (nameMatches) {
            bool collect = false;
            if (wantsRead && !dots && !(type == DT_DIR && !isLink) && !statFailed) {
                const quint32 base = hidden ? quint32(HiddenAttribute) : 0u;
                const bool asWritable = attributesMatch(rq.wanted, base);
                if (type == DT_REG && !haveStat &&
                    asWritable == attributesMatch(rq.wanted, base | ReadOnlyAttribute)) {
                    // The permission bits would decide only the read-only
                    // bit, and the wanted mask takes the file either way:
                    // no stat needed.
                    collect = asWritable;
                } else {
                    statEntry(); // follows a link to what it names
                    collect = haveStat && attributesMatch(rq.wanted, attributesFromStat(st, hidden));
                }
            }
            if (collect || rq.entryCallback) {
                const QString decoded =
                    asciiName ? QString::fromLatin1(name, length)
                              : QFile::decodeName(QByteArray::fromRawData(name, length));
                if (collect) {
                    QString path;
                    path.reserve(rq.dir.size() + decoded.size());
                    path.append(rq.dir);
                    path.append(decoded);
                    rq.result->appendUnique(path);
                }
                if (rq.entryCallback && *rq.entryCallback)
                    (*rq.entryCallback)(decoded);
            }
        }

        if (rq.subfolders && !dots && !hidden && !isLink && type == DT_DIR)
            rq.subfolders->append(rq.dir + QFile::decodeName(QByteArray(name, length)) +
                                  kSeparator);
    };

    // The names and types come from the kept listing when there is one; the
    // directory stays open all the same, for the attribute look-ups.
    if (const DirectoryListings::Listing* kept =
            rq.listings ? rq.listings->find(rq.dir) : nullptr) {
        for (const DirectoryListings::Listing::Entry& e : kept->entries)
            handle(kept->names.constData() + e.offset, e.type);
        return;
    }
    DirectoryListings::Listing fresh;
    while (const dirent* e = readdir(dir.get())) {
        if (rq.listings) {
            fresh.entries.push_back({fresh.names.size(), e->d_type});
            fresh.names.append(e->d_name, qsizetype(std::strlen(e->d_name)) + 1);
        }
        handle(e->d_name, e->d_type);
    }
    if (rq.listings)
        rq.listings->keep(rq.dir, std::move(fresh));
}

#else // portable enumeration through Qt

quint32 attributesFromInfo(const QFileInfo& info, const QString& name) {
    if (isDotOrDotDot(name))
        return DirectoryAttribute;
    quint32 a = 0;
    if (info.isHidden() || name.startsWith(QLatin1Char('.')))
        a |= HiddenAttribute;
    if (info.isDir())
        a |= DirectoryAttribute;
    else if (!info.isFile())
        a |= SystemAttribute;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        a |= ReadOnlyAttribute;
    return a;
}

void scanDirectory(const ScanRequest& rq) {
    const QString dirPath = rq.dir.isEmpty() ? QStringLiteral(".") : rq.dir;
    if (!QFileInfo(dirPath).isDir())
        return;
    QDirIterator it(dirPath, QDir::AllEntries | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = it.fileName();
        const quint32 a = attributesFromInfo(info, name);
        if (rq.pattern->matches(name)) {
            if (info.exists() && attributesMatch(rq.wanted, a))
                rq.result->appendUnique(rq.dir + name);
            if (rq.entryCallback && *rq.entryCallback)
                (*rq.entryCallback)(name);
        }
        if (rq.subfolders && !isDotOrDotDot(name) && (a & DirectoryAttribute) &&
            !(a & (HiddenAttribute | SystemAttribute)) && !info.isSymLink())
            rq.subfolders->append(rq.dir + name + kSeparator);
    }
}

#endif

void findDeep(const QString& dir, const Pattern& pattern, const QString& patternText, quint8 wanted,
              PathList& result, const EntryCallback& directoryCallback,
              DirectoryListings* listings) {
    if (directoryCallback)
        directoryCallback(dir + patternText);
    // One pass over the directory gives both its own matches, in
    // enumeration order, and its subdirectories, in enumeration order.
    QStringList subfolders;
    ScanRequest rq;
    rq.dir = dir;
    rq.pattern = &pattern;
    rq.wanted = wanted;
    rq.result = &result;
    rq.subfolders = &subfolders;
    rq.listings = listings;
    scanDirectory(rq);
    for (const QString& sub : std::as_const(subfolders))
        findDeep(sub, pattern, patternText, wanted, result, directoryCallback, listings);
}

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::FileDir", text);
}

} // namespace

PathList::PathList(const QStringList& items) {
    for (const QString& item : items)
        append(item);
}

size_t PathList::hashNoCase(QStringView path) {
    // FNV-1a over the code units folded as QString::compare folds them
    // when it ignores case, so that paths it calls equal hash alike.
    quint64 h = 0xcbf29ce484222325ull;
    char16_t last = 0;
    for (const QChar qc : path) {
        char16_t c = qc.unicode();
        const char16_t original = c;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
        } else if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last)) {
            c = QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, c)));
        } else if (!QChar::isSurrogate(c)) {
            c = QChar::toCaseFolded(c);
        }
        last = original;
        h = (h ^ c) * 0x100000001b3ull;
    }
    // Mix the high bits down: the table uses the low bits.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return size_t(h);
}

qsizetype PathList::find(QStringView path, size_t hash) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.index < 0)
            return -1;
        if (slot.hash == hash &&
            QStringView(m_items.at(slot.index)).compare(path, Qt::CaseInsensitive) == 0)
            return slot.index;
    }
}

void PathList::index(size_t hash, qsizetype position) {
    // Keep the table at most half full.
    if (size_t(m_items.size()) * 2 > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(std::max<size_t>(64, old.size() * 2));
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].index >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].index >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, position};
}

bool PathList::appendUnique(const QString& path) {
    const size_t hash = hashNoCase(path);
    if (find(path, hash) >= 0)
        return false;
    m_items.append(path);
    index(hash, m_items.size() - 1);
    return true;
}

void PathList::append(const QString& path) {
    m_items.append(path);
    index(hashNoCase(path), m_items.size() - 1);
}

bool PathList::containsNoCase(const QString& path) const {
    return find(path, hashNoCase(path)) >= 0;
}

bool attributesMatch(quint8 wanted, quint32 attr) {
    if (attr & (DirectoryAttribute | VolumeIdAttribute))
        return false;
    return ((wanted & WantPlain) && attr == 0) || ((wanted & WantReadOnly) && (attr & ReadOnlyAttribute)) ||
           ((wanted & WantHidden) && (attr & HiddenAttribute)) ||
           ((wanted & WantSystem) && (attr & SystemAttribute)) ||
           ((wanted & WantArchive) && (attr & ArchiveAttribute));
}

QString directoryPart(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

QString fileNamePart(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

quint32 fileAttributes(const QString& path, bool* ok) {
    QString trimmed = path;
    while (trimmed.size() > 1 && isSeparator(trimmed.back()))
        trimmed.chop(1);
    const QString name = fileNamePart(trimmed);
#ifdef VELKAR_POSIX_DIR_ENUM
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    if (isDotOrDotDot(name))
        return DirectoryAttribute | (st.st_mode & S_IWUSR ? 0u : quint32(ReadOnlyAttribute));
    return attributesFromStat(st, name.startsWith(QLatin1Char('.')));
#else
    const QFileInfo info(path);
    if (ok)
        *ok = info.exists();
    return info.exists() ? attributesFromInfo(info, name) : 0;
#endif
}

void findFilesReportingEntries(const QString& mask, quint8 wanted, PathList& result,
                 const EntryCallback& entryCallback) {
    const Pattern pattern(fileNamePart(mask));
    ScanRequest rq;
    rq.dir = directoryPart(mask);
    rq.pattern = &pattern;
    rq.wanted = wanted;
    rq.result = &result;
    rq.entryCallback = entryCallback ? &entryCallback : nullptr;
    scanDirectory(rq);
}

void findFiles(const QString& mask, quint8 wanted, PathList& result) {
    findFilesReportingEntries(mask, wanted, result, EntryCallback());
}

void findSubFolders(const QString& mask, QStringList& result) {
    const Pattern none(QStringLiteral("?")); // matches no name that is collected
    PathList unused;
    ScanRequest rq;
    rq.dir = directoryPart(mask);
    rq.pattern = &none;
    rq.wanted = 0;
    rq.result = &unused;
    rq.subfolders = &result;
    scanDirectory(rq);
}

void findFilesRecursive(const QString& mask, quint8 wanted, PathList& result,
                   const EntryCallback& directoryCallback) {
    const QString patternText = fileNamePart(mask);
    const Pattern pattern(patternText);
    findDeep(directoryPart(mask), pattern, patternText, wanted, result, directoryCallback, nullptr);
}

void findFilesRecursive(const QString& mask, quint8 wanted, PathList& result,
                   const EntryCallback& directoryCallback, DirectoryListings& listings) {
    const QString patternText = fileNamePart(mask);
    const Pattern pattern(patternText);
    findDeep(directoryPart(mask), pattern, patternText, wanted, result, directoryCallback,
             &listings);
}

qint32 fileLength(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, file.errorString());
    const qint64 size = file.size();
    // Sizes past the 32-bit range are outside what the callers handle;
    // the largest value keeps them ordered as "very large".
    return size > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                     : qint32(size);
}

QString backupName(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? path : path.left(path.size() - name.size() + dot);
    return stem + QLatin1String(".bak");
}

void renameToBackup(const QString& path) {
    const QFileInfo info(path);
    // Nothing to keep: deleting the old backup would only lose it. And a
    // file that is its own backup name (x.bak) stays where it is.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir())
        return;
    const QString bak = backupName(path);
    if (samePath(bak, path))
        return;
    QFile::remove(bak);
    QFile::rename(path, bak);
}

void readWholeFile(const QString& path, QByteArray& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, file.errorString());
    const qint64 n = file.size();
    QByteArray data(n, Qt::Uninitialized);
    const qint64 got = n > 0 ? file.read(data.data(), n) : 0;
    if (got < 0)
        throw IOError(path, file.errorString());
    if (got != n)
        throw IOError(
            path, tr("The file was shorter than its size (%1 of %2 bytes read)").arg(got).arg(n));
    out = std::move(data);
}

void writeWholeFile(const QString& path, const QByteArray& text) {
    if (QFileInfo(path).isDir())
        throw IOError(path, tr("Is a directory"));
    renameToBackup(path);
    writeFileAtomic(path, text);
}

} // namespace velkar
