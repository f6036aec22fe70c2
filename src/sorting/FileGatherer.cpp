#include "sorting/FileGatherer.h"

#include "core/DestinationFile.h"
#include "core/StatusTexts.h"
#include "util/FileAttributes.h"
#include "util/FolderSearch.h"
#include "util/NaturalOrder.h"
#include "util/PathList.h"
#include "util/PathRules.h"

#include <QDir>

namespace velkar {

namespace {

// Hidden files, folders and special files are left out.
constexpr quint8 OrdinaryFiles = WantPlain | WantArchive | WantReadOnly;

QString withSeparator(const QString& folder) {
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// Thrown from inside a walk to leave it when a stop was asked for; the
// listings it unwinds through close their directories themselves.
struct GatherStopped {};

} // namespace

Options optionsAfterDestinationFile(const QString& path, const Options& inForce) {
    JobModel scratch;
    scratch.options = inForce;
    loadDestinationFile(scratch, path);
    return scratch.options;
}

bool FileGatherer::isPicture(const QString& path) const {
    const QString ext = upperExtension(path);
    return ext.size() > 1 && m_extensions.contains(QStringView(ext).mid(1));
}

QString FileGatherer::loneDataFile(const QStringList& paths) {
    if (paths.size() == 1 && upperExtension(paths.constFirst()) == QStringLiteral(".KVX"))
        return paths.constFirst();
    return QString();
}

GatheredFiles FileGatherer::gather(const QStringList& paths) {
    GatheredFiles found;
    found.dataFile = loneDataFile(paths);
    if (!found.dataFile.isEmpty())
        return found;

    report(statusText::buildingFileList());
    CaseFolding folding(m_foldingProbe);
    PathList pictures;
    pictures.setCaseFolding(&folding);
    // Reading a Live Photo's movie takes a few reads of the disk, a share's
    // perhaps: a stop asked for meanwhile ends the gather before the next.
    MotionProbe probe;
    if (m_motionProbe) {
        probe = [this](const QString& path) {
            throwIfStopped();
            return m_motionProbe(path);
        };
    }
    try {
        gatherPaths(paths, pictures, found);
        found.pictures = pictures.items();
        found.foldingFolders = folding.foldingFolders();
        found.undecodableNames = pictures.undecodableNames();
        found.entries = pairedEntries(found.pictures, m_pair, probe);
        if (m_joiningJob && m_pair && probe)
            readLoneMovies(found, probe);
    } catch (const GatherStopped&) {
        GatheredFiles stopped;
        stopped.stopped = true;
        return stopped;
    }
    return found;
}

void FileGatherer::readLoneMovies(GatheredFiles& found, const MotionProbe& probe) const {
    // Only a movie that has a still of its name in the job can join one: a
    // folder of videos added to a job of photos costs no reading.
    QHash<QString, QStringList> stills; // the job's stills by name
    for (const QString& file : m_jobFiles) {
        if (pairsWithRaw(file))
            stills[rawPairKey(file)].append(file);
    }
    if (stills.isEmpty())
        return;
    for (const JobEntry& entry : std::as_const(found.entries)) {
        if (!entry.companions.isEmpty() || !isLivePhotoMovie(entry.file))
            continue;
        const QStringList stillsOfName = stills.value(rawPairKey(entry.file));
        if (stillsOfName.isEmpty())
            continue;
        const MotionFacts facts = probe(entry.file);
        if (!isLivePhotoMotion(facts))
            continue;
        found.motionClips.insert(entry.file, facts.contentId);
        // The still is read only when the movie has an identifier to compare.
        if (facts.contentId.isEmpty())
            continue;
        for (const QString& still : stillsOfName) {
            if (!found.stillIds.contains(still))
                found.stillIds.insert(still, probe(still).contentId);
        }
    }
}

void FileGatherer::gatherPaths(const QStringList& paths, PathList& pictures, GatheredFiles& found) {
    for (const QString& path : paths) {
        throwIfStopped();
        bool readable = false;
        const quint32 attributes = fileAttributes(path, &readable);
        if (!readable || (attributes & DirectoryAttribute)) {
            report(statusText::searchingFolder(path));
            const int before = pictures.size();
            searchFolder(path, pictures);
            // A folder's pictures of every kind in one sequence, as a person
            // reads the folder, whatever order the searches met them in.
            pictures.rearrangeFrom(
                before, [this](auto begin, auto end) { m_order.sortAsWalked(begin, end); });
            PathList destinationFiles;
            findFiles(withSeparator(path) + QStringLiteral("*.KVP"), OrdinaryFiles,
                      destinationFiles);
            if (!destinationFiles.isEmpty())
                destinationFileFound(destinationFiles.at(0), found);
            continue;
        }
        if (isPicture(path))
            pictures.append(path);
        else if (upperExtension(path) == QStringLiteral(".KVP"))
            destinationFileFound(path, found);
    }
}

void FileGatherer::searchFolder(const QString& folder, PathList& pictures) {
    const QString base = withSeparator(folder);
    QStringList patterns;
    for (const QString& ext : m_extensions)
        patterns << QStringLiteral("*.") + ext;
    if (m_recursive) {
        const EntryCallback folderSearched = [this](const QString& mask) {
            throwIfStopped();
            report(statusText::searchingFolder(mask));
        };
        // All the passes in one walk of the tree: each folder is read from
        // the disk once and each name matched against every pattern at once,
        // the order of the passes kept.
        findPatternsRecursive(base, patterns, OrdinaryFiles, pictures, folderSearched);
        return;
    }
    // A folder of many thousand pictures takes a while even unwalked: a stop
    // is looked for after each entry.
    const EntryCallback entryRead = [this](const QString&) { throwIfStopped(); };
    for (const QString& pattern : patterns)
        findFilesReportingEntries(base + pattern, OrdinaryFiles, pictures, entryRead);
}

void FileGatherer::report(const QString& text) const {
    if (m_textReport)
        m_textReport(text);
}

void FileGatherer::throwIfStopped() const {
    if (stopRequested())
        throw GatherStopped{};
}

void FileGatherer::destinationFileFound(const QString& path, GatheredFiles& found) const {
    found.destinationFiles << path;
    if (m_destinationFileHandler)
        m_destinationFileHandler(path);
}

} // namespace velkar
