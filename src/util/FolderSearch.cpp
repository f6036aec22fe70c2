#include "util/FolderSearch.h"

#include "util/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef VELKAR_POSIX_DIR_ENUM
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

const QChar kSeparator = QDir::separator();

#ifndef VELKAR_POSIX_DIR_ENUM
bool isDotOrDotDot(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}
#endif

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
                    collect =
                        haveStat && attributesMatch(rq.wanted, attributesFromStat(st, hidden));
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

} // namespace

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

} // namespace velkar
