#include "images/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace velkar;

namespace {

// Every tEXt chunk of a PNG file, read independently of the program's own
// reader.
QHash<QByteArray, QByteArray> pngTextChunks(const QString& path) {
    QFile file(path);
    QHash<QByteArray, QByteArray> texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    const QByteArray d = file.readAll();
    qsizetype i = 8;
    while (i + 12 <= d.size()) {
        const quint32 n = qFromBigEndian<quint32>(d.constData() + i);
        if (d.mid(i + 4, 4) == "tEXt") {
            const QByteArray data = d.mid(i + 8, n);
            const qsizetype zero = data.indexOf('\0');
            texts.insert(data.left(zero), data.mid(zero + 1));
        }
        i += 12 + n;
    }
    return texts;
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesFollowTheFileUri_data();
    void namesFollowTheFileUri();
    void writtenThumbnailCarriesTextChunksAndOwnerOnlyRights();
    void freshOnlyWhileTheFileIsUnchanged();
    void failureEntryLivesInOurOwnFolder();
    void oversizedForeignThumbnailIsNotTaken();
    void foreignThumbnailWithCompressedTextIsRead();

private:
    QString picture(const QString& name);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void TestThumbnailCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("cache/thumbnails"));
}

QString TestThumbnailCache::picture(const QString& name) {
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7)
        return {};
    return path;
}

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
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    const ThumbnailCache cache(QStringLiteral("/c/thumbnails"));
    QCOMPARE(cache.thumbnailPath(path, ThumbnailSize::Normal),
             QStringLiteral("/c/thumbnails/normal/") + md5 + QStringLiteral(".png"));
    QCOMPARE(cache.thumbnailPath(path, ThumbnailSize::Large),
             QStringLiteral("/c/thumbnails/large/") + md5 + QStringLiteral(".png"));
}

void TestThumbnailCache::writtenThumbnailCarriesTextChunksAndOwnerOnlyRights() {
    const QString path = picture(QStringLiteral("a b.jpg"));
    const ThumbnailCache cache(m_root);
    QImage thumb(128, 96, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    QVERIFY(mtime > 0);
    QVERIFY(cache.write(path, mtime, thumb, ThumbnailSize::Normal));

    const QString file = cache.thumbnailPath(path, ThumbnailSize::Normal);
    const QHash<QByteArray, QByteArray> texts = pngTextChunks(file);
    QCOMPARE(texts.value("Thumb::URI"), ThumbnailCache::uriOf(path));
    QCOMPARE(texts.value("Thumb::MTime"), QByteArray::number(mtime));
    QCOMPARE(texts.value("Thumb::Size"), QByteArray("7"));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(128, 96));

    QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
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
    QVERIFY(cache.readFresh(path, mtime + 1, ThumbnailSize::Normal).isNull());
    QVERIFY(cache.readFresh(path, mtime, ThumbnailSize::Large).isNull());

    // The same thumbnail under another file's name (a file moved, say) is
    // not that file's.
    const QString other = picture(QStringLiteral("b.jpg"));
    QVERIFY(QFile::copy(cache.thumbnailPath(path, ThumbnailSize::Normal),
                        cache.thumbnailPath(other, ThumbnailSize::Normal)));
    QVERIFY(cache.readFresh(other, mtime, ThumbnailSize::Normal).isNull());
}

void TestThumbnailCache::failureEntryLivesInOurOwnFolder() {
    const QString path = picture(QStringLiteral("broken.jpg"));
    const ThumbnailCache cache(m_root);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    QVERIFY(!cache.hasFreshFailure(path, mtime));
    QVERIFY(cache.writeFailure(path, mtime));
    QCOMPARE(cache.failurePath(path), m_root + QStringLiteral("/fail/velkar-") +
                                          QStringLiteral(VELKAR_VERSION) + u'/' +
                                          ThumbnailCache::hashOf(path) + QStringLiteral(".png"));
    QVERIFY(QFile::exists(cache.failurePath(path)));
    QVERIFY(cache.hasFreshFailure(path, mtime));
    QVERIFY(!cache.hasFreshFailure(path, mtime + 60));
    QVERIFY(!QFile::exists(cache.thumbnailPath(path, ThumbnailSize::Normal)));
}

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
    QVERIFY(cache.readFresh(path, mtime, ThumbnailSize::Normal).isNull());
    QVERIFY(!cache.readFresh(path, mtime, ThumbnailSize::Large).isNull());
}

void TestThumbnailCache::foreignThumbnailWithCompressedTextIsRead() {
    // Qt's own PNG writer, as a Qt file manager uses it, compresses every
    // text longer than 40 characters (zTXt): a long path's URI among them.
    const QString path = picture(QStringLiteral("a folder with a long name/") +
                                 QStringLiteral("and a picture with a long name too.jpg"));
    QVERIFY(!path.isEmpty());
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    const ThumbnailCache cache(m_root);
    QImage thumb(128, 85, QImage::Format_RGB32);
    thumb.fill(Qt::green);
    thumb.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(ThumbnailCache::uriOf(path)));
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/normal")));
    QVERIFY(thumb.save(cache.thumbnailPath(path, ThumbnailSize::Normal), "png"));
    QCOMPARE(cache.readFresh(path, mtime, ThumbnailSize::Normal).size(), QSize(128, 85));
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_ThumbnailCache.moc"
