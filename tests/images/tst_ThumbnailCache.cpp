/*
 * Tests a thumbnail cache that keeps PNG thumbnails named by the MD5 of a file's URI in per-size
 * folders, plus failure entries in a folder of its own. init() gives every test function a new
 * temporary directory, picture() puts small seven-byte files in it, and the cache then writes,
 * reads, moves and forgets entries under a root that does not exist yet. The tests check names,
 * embedded text chunks, permissions and freshness. They also check that entries which are links,
 * pipes or too large are refused. The helpers in the anonymous namespace let data-driven tests
 * treat thumbnails and failure entries alike through the Entry column.
 */
#include "images/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velkar;

namespace {

// Every tEXt chunk of a PNG file, read independently of the program's own
// reader.
QHash<QByteArray, QByteArray> pngTextChunks(const QString& path) {
    // Parses the bytes by hand, so the check does not depend on how Qt's PNG reader handles text
    // chunks; only uncompressed tEXt chunks are collected, never zTXt.
    QFile file(path);
    QHash<QByteArray, QByteArray> texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    const QByteArray d = file.readAll();
    // Chunks start after the 8-byte PNG signature.
    qsizetype i = 8;
    // A chunk is a 4-byte length, a 4-byte type, n bytes of data and a 4-byte CRC, so 12 bytes
    // must remain before a chunk's header can be read.
    while (i + 12 <= d.size()) {
        // The length field is big-endian and counts only the data, not the type or CRC.
        const quint32 n = qFromBigEndian<quint32>(d.constData() + i);
        if (d.mid(i + 4, 4) == "tEXt") {
            const QByteArray data = d.mid(i + 8, n);
            // A tEXt payload is a keyword, one zero byte, then the text; the key is everything
            // before the zero and the value everything after it.
            const qsizetype zero = data.indexOf('\0');
            texts.insert(data.left(zero), data.mid(zero + 1));
        }
        // Skips length, type, data and CRC to reach the next chunk header.
        i += 12 + n;
    }
    return texts;
}

// The two kinds of entry: a thumbnail and a failure entry of ours.
enum class Entry { Thumbnail, Failure };

// Maps the data column to the on-disk name: the Normal thumbnail or the cache's failure entry.
QString entryOf(const ThumbnailCache& cache, const QString& path, Entry entry) {
    return entry == Entry::Thumbnail ? cache.thumbnailPath(path, ThumbnailSize::Normal)
                                     : cache.failurePath(path);
}

// Failure entries carry no image; thumbnails are always a 128x96 red picture at Normal size, which
// fits that size.
bool writeEntry(const ThumbnailCache& cache, const QString& path, qint64 mtime, Entry entry) {
    if (entry == Entry::Failure)
        return cache.writeFailure(path, mtime);
    QImage thumb(128, 96, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    return cache.write(path, mtime, thumb, ThumbnailSize::Normal);
}

// A thumbnail counts as fresh when readFresh hands back a non-null image, so refusals and missing
// files both read as false.
bool isFresh(const ThumbnailCache& cache, const QString& path, qint64 mtime, Entry entry) {
    return entry == Entry::Thumbnail ? !cache.readFresh(path, mtime, ThumbnailSize::Normal).isNull()
                                     : cache.hasFreshFailure(path, mtime);
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a vanished file never
// compares equal to real content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A PNG as a Qt file manager writes it: its texts compressed once longer
// than 40 characters.
bool saveForeign(const QImage& picture, const QString& file, const QString& path, qint64 mtime) {
    // Sets the texts on a copy, leaving the caller's picture without them.
    QImage image = picture;
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(ThumbnailCache::uriOf(path)));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    // Saves with Qt's own PNG writer rather than the cache, creating the size folder first because
    // the cache may not have made it yet.
    return QDir().mkpath(QFileInfo(file).path()) && image.save(file, "png");
}

} // namespace

// Registers Entry with the meta-type system so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Entry)

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesFollowTheFileUri_data();
    void namesFollowTheFileUri();
    void writtenThumbnailCarriesTextChunksAndOwnerOnlyRights();
    void freshOnlyWhileTheFileIsUnchanged();
    void freshOnlyAtTheRecordedTime_data();
    void freshOnlyAtTheRecordedTime();
    void failureEntryLivesInOurOwnFolder();
    void oversizedForeignThumbnailIsNotTaken();
    void hugePngIsRefusedBeforeDecoding();
    void foreignThumbnailWithCompressedTextIsRead();
    void entryThatIsNoRegularFileIsNotRead_data();
    void entryThatIsNoRegularFileIsNotRead();
    void newEntryIsNeverWrittenThroughALink_data();
    void newEntryIsNeverWrittenThroughALink();
    void entryFollowsItsMovedFile_data();
    void entryFollowsItsMovedFile();
    void forgottenFileLeavesNoEntry();

private:
    QString picture(const QString& name);
    // Owned here and replaced in init(), which deletes the previous test's directory and all the
    // cache files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Cache root inside the temporary directory; it is not created, so each test also exercises
    // the cache making its own folders.
    QString m_root;
};

// Qt Test calls init() before every test function, so no cache entry leaks from one test into the
// next.
void TestThumbnailCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("cache/thumbnails"));
}

// Writes exactly seven bytes, which is why tests expect Thumb::Size to be 7; returns an empty
// string if the file cannot be written.
QString TestThumbnailCache::picture(const QString& name) {
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7)
        return {};
    return path;
}

// Each row pairs a local path with the file URI the cache must derive, with spaces, non-ASCII
// characters, '#' and '%' percent-encoded.
void TestThumbnailCache::namesFollowTheFileUri_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << QStringLiteral("/home/u/a.jpg") << QByteArray("file:///home/u/a.jpg");
    QTest::newRow("space and Japanese are percent-encoded")
        << QStringLiteral("/home/u/旅 行/写真.jpg")
        << QByteArray("file:///home/u/%E6%97%85%20%E8%A1%8C/%E5%86%99%E7%9C%9F.jpg");
    QTest::newRow("reserved characters")
        << QStringLiteral("/p/a#b%c.jpg") << QByteArray("file:///p/a%23b%25c.jpg");
}

void TestThumbnailCache::namesFollowTheFileUri() {
    QFETCH(QString, path);
    QFETCH(QByteArray, uri);
    QCOMPARE(ThumbnailCache::uriOf(path), uri);
    // The expected name is computed independently: the lowercase hex MD5 of the URI bytes, plus
    // ".png".
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    // The root need not exist, since only computed names are compared here.
    const ThumbnailCache cache(QStringLiteral("/c/thumbnails"));
    QCOMPARE(cache.thumbnailPath(path, ThumbnailSize::Normal),
             QStringLiteral("/c/thumbnails/normal/") + md5 + QStringLiteral(".png"));
    QCOMPARE(cache.thumbnailPath(path, ThumbnailSize::Large),
             QStringLiteral("/c/thumbnails/large/") + md5 + QStringLiteral(".png"));
}

void TestThumbnailCache::writtenThumbnailCarriesTextChunksAndOwnerOnlyRights() {
    // The space in the name makes the URI stored in the chunk differ from the plain path.
    const QString path = picture(QStringLiteral("a b.jpg"));
    const ThumbnailCache cache(m_root);
    QImage thumb(128, 96, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    // A zero or negative time would mean the file's time could not be read, and every freshness
    // check below would then be meaningless.
    QVERIFY(mtime > 0);
    QVERIFY(cache.write(path, mtime, thumb, ThumbnailSize::Normal));

    const QString file = cache.thumbnailPath(path, ThumbnailSize::Normal);
    const QHash<QByteArray, QByteArray> texts = pngTextChunks(file);
    QCOMPARE(texts.value("Thumb::URI"), ThumbnailCache::uriOf(path));
    QCOMPARE(texts.value("Thumb::MTime"), QByteArray::number(mtime));
    // Thumb::Size records the source file's byte count, seven from picture().
    QCOMPARE(texts.value("Thumb::Size"), QByteArray("7"));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(128, 96));

    // Expects mode 0600; for the file's owner, Qt reports the User flags the same as the Owner
    // flags.
    QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Both the root and the size folder must deny group and others read and write access, and deny
    // others search access.
    for (const QString& folder : {m_root, m_root + QStringLiteral("/normal")}) {
        const QFileDevice::Permissions rights = QFile::permissions(folder);
        QVERIFY2(!(rights & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                             QFileDevice::WriteGroup | QFileDevice::ExeOther)),
                 qPrintable(folder));
    }
    // Nothing but the thumbnail is left in the folder: the temporary file
    // it was written through is renamed, not copied.
    QCOMPARE(QDir(m_root + QStringLiteral("/normal")).entryList(QDir::Files).size(), 1);
}

// The ARGB32 blue image checks that size and pixel values come back unchanged through the round
// trip.
void TestThumbnailCache::freshOnlyWhileTheFileIsUnchanged() {
    const QString path = picture(QStringLiteral("a.jpg"));
    const ThumbnailCache cache(m_root);
    QImage thumb(100, 128, QImage::Format_ARGB32);
    thumb.fill(Qt::blue);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    QVERIFY(cache.write(path, mtime, thumb, ThumbnailSize::Normal));

    const QImage read = cache.readFresh(path, mtime, ThumbnailSize::Normal);
    QCOMPARE(read.size(), QSize(100, 128));
    QCOMPARE(read.pixelColor(5, 5), QColor(Qt::blue));
    // One unit after the recorded time is already stale, and a Large read finds no entry because
    // only Normal was written.
    QVERIFY(cache.readFresh(path, mtime + 1, ThumbnailSize::Normal).isNull());
    QVERIFY(cache.readFresh(path, mtime, ThumbnailSize::Large).isNull());

    // The same thumbnail under another file's name (a file moved, say) is
    // not that file's.
    const QString other = picture(QStringLiteral("b.jpg"));
    // The copy still carries Thumb::URI of the first file, so the cache must reject it for the
    // second even though the time matches.
    QVERIFY(QFile::copy(cache.thumbnailPath(path, ThumbnailSize::Normal),
                        cache.thumbnailPath(other, ThumbnailSize::Normal)));
    QVERIFY(cache.readFresh(other, mtime, ThumbnailSize::Normal).isNull());
}

// Failure entries are kept apart from thumbnails, in a folder named after the VELKAR_VERSION
// macro.
void TestThumbnailCache::failureEntryLivesInOurOwnFolder() {
    const QString path = picture(QStringLiteral("broken.jpg"));
    const ThumbnailCache cache(m_root);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    // No entry exists before the write, so the later true result comes from writeFailure alone.
    QVERIFY(!cache.hasFreshFailure(path, mtime));
    QVERIFY(cache.writeFailure(path, mtime));
    QCOMPARE(cache.failurePath(path), m_root + QStringLiteral("/fail/velkar-") +
                                          QStringLiteral(VELKAR_VERSION) + u'/' +
                                          ThumbnailCache::hashOf(path) + QStringLiteral(".png"));
    QVERIFY(QFile::exists(cache.failurePath(path)));
    QVERIFY(cache.hasFreshFailure(path, mtime));
    // A failure entry goes stale once the file's time moves on, just like a thumbnail.
    QVERIFY(!cache.hasFreshFailure(path, mtime + 60));
    // Recording a failure must not produce a thumbnail under the size folder.
    QVERIFY(!QFile::exists(cache.thumbnailPath(path, ThumbnailSize::Normal)));
}

// A 256x200 picture is accepted as Large but refused as Normal, and a Normal-named file holding
// such a picture must be refused on reading even though its texts match.
void TestThumbnailCache::oversizedForeignThumbnailIsNotTaken() {
    const QString path = picture(QStringLiteral("a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    QVERIFY(cache.write(path, mtime, QImage(256, 200, QImage::Format_RGB32), ThumbnailSize::Large));
    QVERIFY(
        !cache.write(path, mtime, QImage(256, 200, QImage::Format_RGB32), ThumbnailSize::Normal));
    // A "normal" file holding a large picture, as a careless program
    // might leave it.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/normal")));
    QVERIFY(QFile::copy(cache.thumbnailPath(path, ThumbnailSize::Large),
                        cache.thumbnailPath(path, ThumbnailSize::Normal)));
    // Only the pixel size differs from a valid entry here, so this read tests the size check
    // alone.
    QVERIFY(cache.readFresh(path, mtime, ThumbnailSize::Normal).isNull());
    QVERIFY(!cache.readFresh(path, mtime, ThumbnailSize::Large).isNull());
}

void TestThumbnailCache::foreignThumbnailWithCompressedTextIsRead() {
    // Qt's own PNG writer, as a Qt file manager uses it, compresses every
    // text longer than 40 characters (zTXt): a long path's URI among them.
    const QString path = picture(QStringLiteral("a folder with a long name/") +
                                 QStringLiteral("and a picture with a long name too.jpg"));
    // An empty path means picture() failed to write, for example because the name was too long.
    QVERIFY(!path.isEmpty());
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    QImage thumb(128, 85, QImage::Format_RGB32);
    thumb.fill(Qt::green);
    thumb.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(ThumbnailCache::uriOf(path)));
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/normal")));
    QVERIFY(thumb.save(cache.thumbnailPath(path, ThumbnailSize::Normal), "png"));
    // The cache must read the URI and time from zTXt chunks as well, or this read returns a null
    // image.
    QCOMPARE(cache.readFresh(path, mtime, ThumbnailSize::Normal).size(), QSize(128, 85));
}

// The second column is how far the file's time lies from the recorded time; only zero is fresh.
// For example, with 1000 recorded, 1001 and 999 are both stale, so freshness is equality, not
// ordering.
void TestThumbnailCache::freshOnlyAtTheRecordedTime_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<qint64>("fileTimeAfterRecorded");
    QTest::addColumn<bool>("fresh");
    for (const auto& [entry, name] :
         {std::pair{Entry::Thumbnail, "thumbnail"}, std::pair{Entry::Failure, "failure entry"}}) {
        QTest::addRow("%s, file at the recorded time", name) << entry << qint64(0) << true;
        QTest::addRow("%s, file newer", name) << entry << qint64(1) << false;
        // A file put back from a backup, or another one moved over it.
        QTest::addRow("%s, file older", name) << entry << qint64(-1) << false;
    }
}

void TestThumbnailCache::freshOnlyAtTheRecordedTime() {
    QFETCH(Entry, entry);
    QFETCH(qint64, fileTimeAfterRecorded);
    QFETCH(bool, fresh);
    const QString path = picture(QStringLiteral("a.jpg"));
    const ThumbnailCache cache(m_root);
    const qint64 recorded = ThumbnailCache::modificationTime(path);
    QVERIFY(writeEntry(cache, path, recorded, entry));
    // The recorded time plus the row's offset is passed as the file's current time.
    QCOMPARE(isFresh(cache, path, recorded + fileTimeAfterRecorded, entry), fresh);
}

void TestThumbnailCache::hugePngIsRefusedBeforeDecoding() {
    const QString path = picture(QStringLiteral("a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    // 5600 pixels a side, a few kilobytes on disk, with the right texts.
    QImage huge(5600, 5600, QImage::Format_Grayscale8);
    huge.fill(0);
    QVERIFY(saveForeign(huge, cache.thumbnailPath(path, ThumbnailSize::Large), path, mtime));
    // Frees the large buffer before the read, so only the cache's reading could allocate that
    // much.
    huge = QImage();
    // Decoding it would take more than this; Qt's reader says so when one
    // tries.
    const int limit = QImageReader::allocationLimit();
    // The limit is given in megabytes, so 8 is well below the 30 MiB this image would need.
    QImageReader::setAllocationLimit(8);
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    // If the cache asked Qt to decode the image, Qt's warning about the allocation limit would
    // fail the test; a null result alone would not show where the refusal happened.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("allocation limit")));
    QVERIFY(cache.readFresh(path, mtime, ThumbnailSize::Large).isNull());
}

// Pipe rows put a FIFO at the entry's name, and link rows put a symlink there that leads to a
// fresh entry.
void TestThumbnailCache::entryThatIsNoRegularFileIsNotRead_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("pipe");
    QTest::newRow("named pipe as a thumbnail") << Entry::Thumbnail << true;
    QTest::newRow("named pipe in fail/") << Entry::Failure << true;
    QTest::newRow("link to a fresh thumbnail") << Entry::Thumbnail << false;
    QTest::newRow("link to a fresh failure entry") << Entry::Failure << false;
}

void TestThumbnailCache::entryThatIsNoRegularFileIsNotRead() {
#ifndef Q_OS_UNIX
    QSKIP("needs named pipes and links");
#else
    QFETCH(Entry, entry);
    QFETCH(bool, pipe);
    const QString path = picture(QStringLiteral("a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    const QString name = entryOf(cache, path, entry);
    const QByteArray encoded = QFile::encodeName(name);
    if (pipe) {
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        // Mode 0600 and a zero return code mean the FIFO was created; opening it to read would
        // block until some writer opens it.
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else {
        // A fresh entry, but another file's, reached through a link.
        QVERIFY(writeEntry(cache, path, mtime, entry));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.png"));
        // Moving the real entry away and linking back to it leaves the name pointing to valid,
        // fresh content, so only the link itself can make the cache refuse it.
        QVERIFY(QFile::rename(name, elsewhere));
        QVERIFY(QFile::link(elsewhere, name));
    }
    // On a worker, as the provider reads: a reader blocked in the pipe is
    // let go however the test ends.
    std::future<bool> reading =
        std::async(std::launch::async, [&] { return isFresh(cache, path, mtime, entry); });
    // Declared after the future, so it runs before the future is destroyed and unblocks the reader
    // before the destructor waits on it.
    const auto release = qScopeGuard([&] {
        while (pipe && reading.valid() &&
               reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // Opening a FIFO for writing without blocking succeeds only while a reader has it
            // open; opening and closing it lets a blocked reader's open return and see end of
            // file.
            const int writer = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    });
    // Polls until the read finishes, up to QTRY's default timeout.
    QTRY_VERIFY(reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    // Every row must read as not fresh, whether the cache refused the entry or failed to read it.
    QVERIFY(!reading.get());
#endif
}

// Rows link either the entry's own name or the folder that would hold it.
void TestThumbnailCache::newEntryIsNeverWrittenThroughALink_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("folderLinked");
    QTest::newRow("thumbnail linked") << Entry::Thumbnail << false;
    QTest::newRow("failure entry linked") << Entry::Failure << false;
    QTest::newRow("size folder linked") << Entry::Thumbnail << true;
    QTest::newRow("our failure folder linked") << Entry::Failure << true;
}

void TestThumbnailCache::newEntryIsNeverWrittenThroughALink() {
    QFETCH(Entry, entry);
    QFETCH(bool, folderLinked);
    const QString path = picture(QStringLiteral("a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    const QString name = entryOf(cache, path, entry);
    if (folderLinked) {
        // The entry's folder leads to a folder of the user's elsewhere.
        const QString elsewhere = m_dir->filePath(QStringLiteral("documents"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Creates only the folder above the entry's folder, so the link can take the entry
        // folder's name.
        QVERIFY(QDir().mkpath(QFileInfo(QFileInfo(name).path()).path()));
        QVERIFY(QFile::link(elsewhere, QFileInfo(name).path()));
        // Writing must fail rather than follow the folder link, and nothing at all, hidden files
        // included, may appear in the linked folder.
        QVERIFY(!writeEntry(cache, path, mtime, entry));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        return;
    }
    // A file of the user's outside the cache, and the entry's name linked
    // to it.
    const QString victim = picture(QStringLiteral("victim.txt"));
    // The rights are 0644 rather than the cache's 0600, so any chmod through the link would show.
    const QFileDevice::Permissions rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(victim, rights));
    QVERIFY(QDir().mkpath(QFileInfo(name).path()));
    QVERIFY(QFile::link(victim, name));

    // The write still succeeds: the link is replaced by a regular file, and the victim's content
    // and rights stay as they were.
    QVERIFY(writeEntry(cache, path, mtime, entry));
    QCOMPARE(contentOf(victim), QByteArray("picture"));
    QCOMPARE(QFile::permissions(victim), rights);
    QVERIFY(!QFileInfo(name).isSymLink());
    // The newly written entry must be fresh under the entry's own name.
    QVERIFY(isFresh(cache, path, mtime, entry));
}

void TestThumbnailCache::entryFollowsItsMovedFile_data() {
    // How much earlier than the file's time the entries were recorded; any non-zero amount makes
    // them stale.
    QTest::addColumn<qint64>("recordedBeforeFile");
    QTest::addColumn<bool>("moves");
    QTest::newRow("fresh entries move with the file") << qint64(0) << true;
    // The file changed since they were made: they would be wrong under any
    // name.
    QTest::newRow("stale entries are dropped") << qint64(5) << false;
}

void TestThumbnailCache::entryFollowsItsMovedFile() {
    QFETCH(qint64, recordedBeforeFile);
    QFETCH(bool, moves);
    const QString from = picture(QStringLiteral("a folder with a long name/a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(from);
    // For example, with a file time of 1000 the second row records at 995.
    const qint64 recorded = mtime - recordedBeforeFile;
    const ThumbnailCache cache(m_root);
    QImage normal(128, 96, QImage::Format_RGB32);
    normal.fill(Qt::red);
    QVERIFY(cache.write(from, recorded, normal, ThumbnailSize::Normal));
    // The large one a file manager's, its texts compressed: they must not
    // survive beside the new ones.
    QImage large(256, 200, QImage::Format_RGB32);
    large.fill(Qt::green);
    // Written by Qt's writer, so its texts are compressed and the cache must read them to carry
    // the entry over.
    QVERIFY(saveForeign(large, cache.thumbnailPath(from, ThumbnailSize::Large), from, recorded));
    QVERIFY(cache.writeFailure(from, recorded));
    // The old names are taken before the rename, since they depend on the source path.
    const QStringList oldEntries{cache.thumbnailPath(from, ThumbnailSize::Normal),
                                 cache.thumbnailPath(from, ThumbnailSize::Large),
                                 cache.failurePath(from)};

    // A move keeps the file's time.
    const QString to = m_dir->filePath(QStringLiteral("sorted/b.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(to).path()));
    QVERIFY(QFile::rename(from, to));
    // Returns true in both rows; stale entries are deleted rather than carried over.
    QVERIFY(cache.moveEntry(from, to));

    for (const QString& old : oldEntries)
        QVERIFY2(!QFileInfo(old).exists() && !QFileInfo(old).isSymLink(), qPrintable(old));
    const QString newNormal = cache.thumbnailPath(to, ThumbnailSize::Normal);
    if (!moves) {
        QVERIFY(!QFileInfo::exists(newNormal));
        QVERIFY(!QFileInfo::exists(cache.thumbnailPath(to, ThumbnailSize::Large)));
        QVERIFY(!QFileInfo::exists(cache.failurePath(to)));
        return;
    }
    // Freshness is checked at the original time, since the rename kept the file's time.
    QCOMPARE(cache.readFresh(to, mtime, ThumbnailSize::Normal).pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(cache.readFresh(to, mtime, ThumbnailSize::Large).pixelColor(5, 5), QColor(Qt::green));
    QVERIFY(cache.hasFreshFailure(to, mtime));
    const QHash<QByteArray, QByteArray> texts = pngTextChunks(newNormal);
    // The moved thumbnail's URI now names the new path, so its contents were rewritten, not only
    // renamed, while its time and size stay the same.
    QCOMPARE(texts.value("Thumb::URI"), ThumbnailCache::uriOf(to));
    QCOMPARE(texts.value("Thumb::MTime"), QByteArray::number(mtime));
    QCOMPARE(texts.value("Thumb::Size"), QByteArray("7"));
    QCOMPARE(QFile::permissions(newNormal), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// forget removes every entry for the path, including one in a size folder the cache never writes
// to, found by the same hash name.
void TestThumbnailCache::forgottenFileLeavesNoEntry() {
    const QString path = picture(QStringLiteral("a.jpg"));
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    QVERIFY(writeEntry(cache, path, mtime, Entry::Thumbnail));
    QVERIFY(writeEntry(cache, path, mtime, Entry::Failure));
    // A size we never make, left by another program.
    const QString extraLarge = m_root + QStringLiteral("/x-large/") + ThumbnailCache::hashOf(path) +
                               QStringLiteral(".png");
    QVERIFY(saveForeign(QImage(512, 384, QImage::Format_RGB32), extraLarge, path, mtime));
    // Removing the source first shows that forget needs only the path, not the file itself.
    QVERIFY(QFile::remove(path));

    QVERIFY(cache.forget(path));
    QVERIFY(!QFileInfo::exists(cache.thumbnailPath(path, ThumbnailSize::Normal)));
    QVERIFY(!QFileInfo::exists(cache.failurePath(path)));
    QVERIFY(!QFileInfo::exists(extraLarge));
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_ThumbnailCache.moc"
