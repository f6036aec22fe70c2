#include "images/ThumbnailProvider.h"
#include "images/ThumbnailRequestOrder.h"
#include "support/JpegFixtures.h"
#include "support/SlowPictureReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

QByteArray solidJpeg(int width, int height, QRgb colour) {
    return encodeJpeg(width, height, 90, false, JpegKind::Colour, [colour](int, int, int c) {
        return uchar(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    });
}

const QRgb Blue = qRgb(20, 40, 220);

} // namespace

class TestThumbnailProvider : public QObject {
    Q_OBJECT
private slots:
    void init();
    void madeThumbnailIsStoredAndKeptInMemory();
    void freshCacheEntryIsReusedAndStaleOneRemade_data();
    void freshCacheEntryIsReusedAndStaleOneRemade();
    void damagedPictureGetsFailureEntryAndPlaceholder();
    void editedPictureIsMadeAgainOnRecheck();
    void failuresKeptInMemoryAreBounded();
    void newestRequestIsServedFirst();
    void everyRequestIsMadeOnce();
    void requestWhileTheOnlyWorkerIsBusyGetsAnother();

private:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }
    // Waits for path's thumbnail and returns it.
    QImage await(ThumbnailProvider& provider, const QString& path);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void TestThumbnailProvider::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("thumbnails"));
}

QImage TestThumbnailProvider::await(ThumbnailProvider& provider, const QString& path) {
    QImage image = provider.thumbnail(path);
    if (!image.isNull())
        return image;
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
    [&] { QTRY_VERIFY(!ready.isEmpty() && ready.constLast().at(0).toString() == path); }();
    return ready.constLast().at(1).value<QImage>();
}

void TestThumbnailProvider::madeThumbnailIsStoredAndKeptInMemory() {
    const QString path = write(QStringLiteral("photo.jpg"), solidJpeg(2048, 1536, Blue));
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    QVERIFY(provider.thumbnail(path).isNull());
    const QImage image = await(provider, path);
    QCOMPARE(image.size(), QSize(128, 96));

    const ThumbnailCache cache(m_root);
    const QImage stored =
        cache.readFresh(path, ThumbnailCache::modificationTime(path), ThumbnailSize::Normal);
    QCOMPARE(stored.size(), QSize(128, 96));
    // Asked again, it is there at once.
    QCOMPARE(provider.thumbnail(path).size(), QSize(128, 96));
    QCOMPARE(provider.pendingCount(), 0);
}

void TestThumbnailProvider::freshCacheEntryIsReusedAndStaleOneRemade_data() {
    QTest::addColumn<qint64>("fileTimeAfterRecorded");
    QTest::newRow("file newer than its thumbnail") << qint64(3600);
    // A file put back from a backup, or an older one moved over it.
    QTest::newRow("file older than its thumbnail") << qint64(-3600);
}

void TestThumbnailProvider::freshCacheEntryIsReusedAndStaleOneRemade() {
    QFETCH(qint64, fileTimeAfterRecorded);
    const QString path = write(QStringLiteral("photo.jpg"), solidJpeg(1024, 768, Blue));
    const ThumbnailCache cache(m_root);
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    // A file manager's thumbnail of another colour: reused as it is.
    QImage foreign(128, 96, QImage::Format_RGB32);
    foreign.fill(Qt::red);
    QVERIFY(cache.write(path, mtime, foreign, ThumbnailSize::Normal));
    {
        ThumbnailProvider provider{ThumbnailCache(m_root)};
        QCOMPARE(await(provider, path).pixelColor(10, 10), QColor(Qt::red));
    }

    // The file's time is not the one recorded: its thumbnail is made again
    // and replaces the stale one.
    const qint64 changed = mtime + fileTimeAfterRecorded;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(changed),
                             QFileDevice::FileModificationTime));
    file.close();
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    const QImage remade = await(provider, path);
    QVERIFY(qAbs(remade.pixelColor(10, 10).blue() - qBlue(Blue)) < 24);
    const QImage stored = cache.readFresh(path, changed, ThumbnailSize::Normal);
    QVERIFY(!stored.isNull());
    QVERIFY(qAbs(stored.pixelColor(10, 10).blue() - qBlue(Blue)) < 24);
}

void TestThumbnailProvider::damagedPictureGetsFailureEntryAndPlaceholder() {
    const QString path = write(QStringLiteral("broken.jpg"), QByteArray("not a picture"));
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
    QVERIFY(provider.thumbnail(path).isNull());
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(ready.at(0).at(1).value<QImage>().isNull());
    QVERIFY(ready.at(0).at(2).toBool());
    QVERIFY(provider.hasFailed(path));
    QCOMPARE(provider.placeholder().size(), QSize(128, 128));

    const ThumbnailCache cache(m_root);
    QVERIFY(cache.hasFreshFailure(path, ThumbnailCache::modificationTime(path)));
    QVERIFY(!QFile::exists(cache.thumbnailPath(path, ThumbnailSize::Normal)));
    // Not tried again.
    QVERIFY(provider.thumbnail(path).isNull());
    QCOMPARE(provider.pendingCount(), 0);
}

void TestThumbnailProvider::editedPictureIsMadeAgainOnRecheck() {
    const QString path = write(QStringLiteral("photo.jpg"), solidJpeg(512, 384, Blue));
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    QVERIFY(await(provider, path).pixelColor(10, 10).blue() > 150);

    // Edited in another program within the same second: the desktop's
    // cache, which records whole seconds, cannot tell; the file's size can.
    const QDateTime before = QFileInfo(path).lastModified();
    QVERIFY(writeFile(path, solidJpeg(640, 480, qRgb(230, 30, 30))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
    file.close();
    // Until the provider is told to look, what it keeps is what it has.
    QVERIFY(provider.thumbnail(path).pixelColor(10, 10).blue() > 150);
    QCOMPARE(provider.pendingCount(), 0);

    provider.recheck();
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
    // What is kept is shown at once while the file is looked at.
    QVERIFY(provider.thumbnail(path).pixelColor(10, 10).blue() > 150);
    QTRY_COMPARE(ready.size(), 1);
    const QImage remade = ready.at(0).at(1).value<QImage>();
    QCOMPARE(remade.size(), QSize(128, 96));
    QVERIFY(remade.pixelColor(10, 10).red() > 150);
    QVERIFY(provider.thumbnail(path).pixelColor(10, 10).red() > 150);
}

void TestThumbnailProvider::failuresKeptInMemoryAreBounded() {
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    provider.setMemoryLimits(ThumbnailProvider::MemoryBudgetBytes, 2);
    QStringList broken;
    for (int i = 0; i < 3; ++i) {
        broken.append(write(QStringLiteral("broken%1.jpg").arg(i), QByteArray("not a picture")));
        QVERIFY(await(provider, broken.constLast()).isNull());
        QVERIFY(provider.hasFailed(broken.constLast()));
    }
    // The one asked for longest ago is forgotten; asked again, its failure
    // entry in the cache answers.
    QVERIFY(!provider.hasFailed(broken.at(0)));
    QVERIFY(provider.hasFailed(broken.at(1)));
    QVERIFY(provider.hasFailed(broken.at(2)));
    QVERIFY(await(provider, broken.at(0)).isNull());
    QVERIFY(provider.hasFailed(broken.at(0)));
}

void TestThumbnailProvider::newestRequestIsServedFirst() {
    // The order alone, without workers whose timing a test cannot fix.
    ThumbnailRequestOrder order;
    for (const char* path : {"a", "b", "c", "d"})
        order.request(QString::fromLatin1(path));
    // Scrolled back to b: it goes before the others still waiting, and a
    // file asked for again is queued once.
    order.request(QStringLiteral("b"));
    QCOMPARE(order.size(), 4);
    QStringList taken;
    QString path;
    while (order.take(&path))
        taken << path;
    QCOMPARE(taken, (QStringList{"b", "d", "c", "a"}));
    QVERIFY(!order.take(&path));
}

void TestThumbnailProvider::everyRequestIsMadeOnce() {
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths.append(write(QStringLiteral("p%1.jpg").arg(i), solidJpeg(1024, 768, Blue)));
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
    // Each asked for twice, as a view asks at every paint.
    for (int round = 0; round < 2; ++round) {
        for (const QString& p : std::as_const(paths))
            provider.thumbnail(p);
    }
    QTRY_COMPARE(ready.size(), paths.size());
    QSet<QString> made;
    for (const QList<QVariant>& args : std::as_const(ready))
        made.insert(args.at(0).toString());
    QCOMPARE(made.size(), paths.size());
    QCOMPARE(provider.pendingCount(), 0);
}

void TestThumbnailProvider::requestWhileTheOnlyWorkerIsBusyGetsAnother() {
    // A picture whose reading lasts until the test ends it: its open is held
    // by a reader that stands for a disk that does not answer. (A named pipe
    // no longer serves: a picture that is not a regular file is refused at
    // once.) It is empty, so it ends with no picture.
    const QString slow = write(QStringLiteral("slow.jpg"), QByteArray());
    const QString quick = write(QStringLiteral("quick.jpg"), solidJpeg(256, 192, Blue));
    SlowPictureReader reader;
    reader.closeGate(slow);
    ThumbnailProvider provider{ThumbnailCache(m_root)};
    QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
    // Ends the slow reading however the test ends, before the provider
    // waits for its workers.
    const auto release = qScopeGuard([&] { reader.openGate(); });
    QVERIFY(provider.thumbnail(slow).isNull());
    // Now the only worker is busy reading.
    QVERIFY(reader.waitUntilHeld());
    QVERIFY(provider.thumbnail(quick).isNull());
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toString(), quick);
    QVERIFY(!ready.at(0).at(2).toBool());
    reader.openGate();
    QTRY_COMPARE(ready.size(), 2);
    QCOMPARE(ready.at(1).at(0).toString(), slow);
    QVERIFY(ready.at(1).at(2).toBool());
}

QTEST_GUILESS_MAIN(TestThumbnailProvider)
#include "tst_ThumbnailProvider.moc"
