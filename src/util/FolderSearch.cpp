#include "util/FolderSearch.h"

#include "util/FileAttributes.h"
#include "util/PathRules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(VELKAR_PORTABLE_FILE_OPS)
#define VELKAR_READDIR_LISTING 1
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#else
#include <filesystem>
#include <system_error>
namespace fs = std::filesystem;
#endif

namespace velkar {

namespace {

// What the directory said an entry is, links not followed.
enum class EntryKind { Directory, RegularFile, Link, Other };

// What a directory holds, in directory order.
struct Listing {
    struct Entry {
        QString name;
        EntryKind kind;
        // The name is not valid UTF-8: name holds it with replacement
        // characters, a spelling that names no file; rawName holds its bytes.
        bool undecodable = false;
        QByteArray rawName;
    };
    std::vector<Entry> entries;
};

// The file-name part of a mask: "*" matches any run of characters, "?"
// exactly one, letter case ignored. "*.*" matches every name, as it does in
// the masks this program has always used, names without a dot included.
class Pattern {
public:
    explicit Pattern(const QString& pattern)
        : m_all(pattern == QLatin1String("*") || pattern == QLatin1String("*.*")),
          m_regex(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive)) {
        // The masks a gather uses ("*.JPG") are a star and a suffix: a
        // suffix comparison matches them without a regular expression match
        // per name, which a recursive search of 100,000 files would feel.
        const QStringView rest = QStringView(pattern).mid(1);
        if (pattern.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*')) &&
            !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('[')))
            m_suffix = rest.toString();
        m_asciiSuffix =
            !m_suffix.isNull() && std::all_of(m_suffix.cbegin(), m_suffix.cend(),
                                              [](QChar c) { return c.unicode() < 0x80; });
        if (m_asciiSuffix)
            m_suffix = m_suffix.toLower();
    }

    bool matches(const QString& name) const {
        if (m_all)
            return true;
        if (m_asciiSuffix)
            return endsWithAsciiSuffix(name);
        if (!m_suffix.isNull())
            return name.endsWith(m_suffix, Qt::CaseInsensitive);
        return m_regex.match(name).hasMatch();
    }

private:
    // QString::endsWith ignoring case, for a suffix of ASCII characters
    // (m_suffix folded to lower case): the general comparison folds through
    // the Unicode tables for every character and cost a tenth of a drop of
    // 100,000 files, whose bound is 1.5 times a plain walk. A character
    // outside ASCII is folded as the general comparison folds it, so that a
    // sign that folds to an ASCII letter (KELVIN SIGN to "k") still matches.
    bool endsWithAsciiSuffix(const QString& name) const {
        const qsizetype n = m_suffix.size();
        if (name.size() < n)
            return false;
        const QChar* tail = name.constData() + (name.size() - n);
        const QChar* want = m_suffix.constData();
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = tail[i].unicode();
            if (c < 0x80) {
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + (u'a' - u'A'));
            } else if (QChar::isSurrogate(c)) {
                return false; // folds to a character outside the basic plane
            } else {
                c = QChar::toCaseFolded(c);
            }
            if (c != want[i].unicode())
                return false;
        }
        return true;
    }

    bool m_all;
    QRegularExpression m_regex;
    QString m_suffix;           // null unless the pattern is "*" and a plain suffix
    bool m_asciiSuffix = false; // m_suffix is ASCII, held in lower case
};

// What one directory scan does: collect the entries whose name matches the
// pattern and whose attribute word the wanted mask accepts, report every
// matching entry to the callback, and optionally list the subdirectories
// that a deep walk enters (not hidden, not a link).
struct ScanRequest {
    QString dir; // directory part as the caller spelled it, separator included
    const Pattern* pattern = nullptr;
    quint8 wanted = 0;
    PathList* result = nullptr;
    const EntryCallback* entryCallback = nullptr;
    QStringList* subfolders = nullptr;
};

#ifdef VELKAR_READDIR_LISTING

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// A gather of 100,000 files reads every name of a tree: std::filesystem
// builds a path object for each entry, which alone costs what a whole plain
// walk does and put the gather past its bound (1.5 times a plain walk). On
// POSIX systems the names and types come from readdir instead; the portable
// build (VELKAR_PORTABLE_FILE_OPS) reads them through std::filesystem.
Listing readListing(const QString& dir) {
    Listing listing;
    const QByteArray native = dir.isEmpty() ? QByteArrayLiteral(".") : QFile::encodeName(dir);
    const std::unique_ptr<DIR, DirCloser> handle(opendir(native.constData()));
    if (!handle)
        return listing; // a search finds nothing where it cannot look
    while (const dirent* entry = readdir(handle.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // Some file systems do not report the type: ask for it.
            struct stat st;
            if (fstatat(dirfd(handle.get()), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISLNK(st.st_mode)   ? DT_LNK
                       : S_ISDIR(st.st_mode) ? DT_DIR
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : DT_FIFO;
        }
        const EntryKind kind = type == DT_LNK   ? EntryKind::Link
                               : type == DT_DIR ? EntryKind::Directory
                               : type == DT_REG ? EntryKind::RegularFile
                                                : EntryKind::Other;
        const QByteArrayView bytes(name);
        const bool undecodable = !bytes.isValidUtf8();
        listing.entries.push_back({QString::fromUtf8(bytes), kind, undecodable,
                                   undecodable ? bytes.toByteArray() : QByteArray()});
    }
    return listing;
}

#else

fs::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// The last part of an entry's path, read off its native spelling: asking
// the path for its filename() builds a path object for every entry.
// A name that is not valid text leaves its bytes in raw.
QString fileNameOf(const fs::path& path, bool& undecodable, QByteArray& raw) {
    const auto& native = path.native();
    const auto start = native.find_last_of(fs::path::preferred_separator) + 1;
#ifdef Q_OS_WIN
    Q_UNUSED(raw);
    undecodable = false; // wide names are text
    return QString::fromWCharArray(native.data() + start, qsizetype(native.size() - start));
#else
    // File names are UTF-8 here, as QFile::decodeName assumes; decoding them
    // as such directly skips its look-up of the locale for every name.
    const QByteArrayView bytes(native.data() + start, qsizetype(native.size() - start));
    undecodable = !bytes.isValidUtf8();
    if (undecodable)
        raw = bytes.toByteArray();
    return QString::fromUtf8(bytes);
#endif
}

Listing readListing(const QString& dir) {
    Listing listing;
    std::error_code ec;
    fs::directory_iterator it(nativePath(dir.isEmpty() ? QStringLiteral(".") : dir), ec);
    // A search finds nothing where it cannot look, and stops where the
    // directory stops answering.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // The type the directory reported; only a file system that reports
        // none costs a look-up here.
        EntryKind kind = EntryKind::Other;
        if (entry.is_symlink(typeError))
            kind = EntryKind::Link;
        else if (entry.is_directory(typeError))
            kind = EntryKind::Directory;
        else if (entry.is_regular_file(typeError))
            kind = EntryKind::RegularFile;
        bool undecodable = false;
        QByteArray rawName;
        QString name = fileNameOf(entry.path(), undecodable, rawName);
        listing.entries.push_back({std::move(name), kind, undecodable, std::move(rawName)});
    }
    return listing;
}

#endif

// The attribute word of an entry. The permission bits (one more look-up)
// are read only where they decide whether the wanted mask takes the entry.
// Returns false when the entry cannot be looked up (a dangling link).
bool entryAttributes(const QString& path, const QString& name, EntryKind kind, quint8 wanted,
                     quint32& attributes) {
    const quint32 hidden = name.startsWith(QLatin1Char('.')) ? quint32(HiddenAttribute) : 0u;
    if (kind == EntryKind::RegularFile &&
        attributesMatch(wanted, hidden) == attributesMatch(wanted, hidden | ReadOnlyAttribute)) {
        attributes = hidden;
        return true;
    }
    bool ok = false;
    attributes = fileAttributes(path, &ok); // follows a link to what it names
    return ok;
}

// Adds a collected entry to the result: a name that is not text is counted
// instead, since no path spelled from it reaches the file.
void collect(PathList& result, const QString& dir, const PathKey& key,
             const Listing::Entry& entry) {
    if (entry.undecodable)
        result.countUndecodableName(QFile::encodeName(dir) + entry.rawName);
    else
        result.appendUnique(key);
}

// Whether a search with the wanted mask collects the entry at path.
bool collects(const QString& path, const Listing::Entry& entry, quint8 wanted) {
    quint32 attributes = 0;
    return wanted != 0 && entry.kind != EntryKind::Directory &&
           entryAttributes(path, entry.name, entry.kind, wanted, attributes) &&
           attributesMatch(wanted, attributes);
}

void scanDirectory(const ScanRequest& rq) {
    const Listing listing = readListing(rq.dir);
    // The directory iterator skips "." and "..": a pattern that matches
    // them reports them as a directory enumeration would.
    if (rq.entryCallback && *rq.entryCallback) {
        for (const QLatin1String dots : {QLatin1String("."), QLatin1String("..")}) {
            if (rq.pattern->matches(dots))
                (*rq.entryCallback)(dots);
        }
    }
    std::optional<bool> folds; // asked of the disk at the first file collected
    for (const Listing::Entry& entry : listing.entries) {
        if (rq.pattern->matches(entry.name)) {
            const QString path = rq.dir + entry.name;
            if (collects(path, entry, rq.wanted)) {
                if (!folds)
                    folds = rq.result->foldsNamesIn(rq.dir);
                collect(*rq.result, rq.dir, PathKey(path, *folds), entry);
            }
            if (rq.entryCallback && *rq.entryCallback)
                (*rq.entryCallback)(entry.name);
        }
        if (rq.subfolders && entry.kind == EntryKind::Directory &&
            !entry.name.startsWith(QLatin1Char('.')))
            rq.subfolders->append(rq.dir + entry.name + QDir::separator());
    }
}

void findDeep(const QString& dir, const Pattern& pattern, const QString& patternText, quint8 wanted,
              PathList& result, const EntryCallback& directoryCallback) {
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
    scanDirectory(rq);
    for (const QString& sub : std::as_const(subfolders))
        findDeep(sub, pattern, patternText, wanted, result, directoryCallback);
}

// One walk of a tree for several patterns. The matches are kept apart by
// pattern until the walk is done, so that the result can list them pattern
// by pattern, as one walk per pattern would.
struct PatternWalk {
    std::vector<Pattern> patterns;
    QString firstPatternText;
    quint8 wanted = 0;
    const EntryCallback* directoryCallback = nullptr;
    PathList* result = nullptr;
    std::vector<std::vector<PathKey>> found; // per pattern, in walk order
    QStringList folders;                     // in walk order
};

void walkForPatterns(const QString& dir, PatternWalk& walk) {
    if (*walk.directoryCallback)
        (*walk.directoryCallback)(dir + walk.firstPatternText);
    walk.folders.append(dir);
    const Listing listing = readListing(dir);
    const PathKey folderKey(dir);
    std::optional<bool> folds; // asked of the disk at the first name matched
    QStringList subfolders;
    for (const Listing::Entry& entry : listing.entries) {
        // The path, its key and whether it is collected are worked out once,
        // for the first pattern that matches, whatever the number of patterns.
        std::optional<PathKey> key;
        bool collected = false;
        for (size_t k = 0; k < walk.patterns.size(); ++k) {
            if (!walk.patterns[k].matches(entry.name))
                continue;
            if (!key) {
                if (!folds)
                    folds = walk.result->foldsNamesIn(dir);
                key.emplace(folderKey, entry.name, *folds);
                collected = collects(key->path(), entry, walk.wanted);
                if (collected && entry.undecodable) {
                    walk.result->countUndecodableName(QFile::encodeName(dir) + entry.rawName);
                    collected = false;
                }
            }
            if (collected)
                walk.found[k].push_back(*key);
        }
        if (entry.kind == EntryKind::Directory && !entry.name.startsWith(QLatin1Char('.')))
            subfolders.append(dir + entry.name + QDir::separator());
    }
    for (const QString& sub : std::as_const(subfolders))
        walkForPatterns(sub, walk);
}

} // namespace

void findPatternsRecursive(const QString& folder, const QStringList& patterns, quint8 wanted,
                           PathList& result, const EntryCallback& directoryCallback) {
    if (patterns.isEmpty())
        return;
    PatternWalk walk;
    for (const QString& pattern : patterns)
        walk.patterns.emplace_back(pattern);
    walk.firstPatternText = patterns.constFirst();
    walk.wanted = wanted;
    walk.directoryCallback = &directoryCallback;
    walk.result = &result;
    walk.found.resize(walk.patterns.size());
    walkForPatterns(folder, walk);

    qsizetype total = 0;
    for (const auto& matches : walk.found)
        total += qsizetype(matches.size());
    result.reserve(result.size() + total);
    for (qsizetype k = 0; k < patterns.size(); ++k) {
        // The walk reported its folders for the first pattern as it went.
        if (k > 0 && directoryCallback) {
            for (const QString& dir : std::as_const(walk.folders))
                directoryCallback(dir + patterns.at(k));
        }
        for (const PathKey& key : walk.found[size_t(k)])
            result.appendUnique(key);
    }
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
    const Pattern none(QStringLiteral("?")); // a search that collects nothing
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
    findDeep(directoryPart(mask), pattern, patternText, wanted, result, directoryCallback);
}

} // namespace velkar
