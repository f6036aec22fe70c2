/*
 * Checks PictureCache, a store of loaded pictures keyed by PictureKey and bounded both by entry
 * count and by bytes. The key test shows which changes make an earlier key miss: the file's size
 * or modification time, and each picture setting. The display area counts only in fit-to-window
 * mode. The other tests check least-recently-used eviction, replacement on a repeated key,
 * clear(), and the byte bound, including a picture too large to keep.
 */
#include "images/PictureCache.h"
#include "support/JpegFixtures.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestPictureCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keyFollowsFileSettingsAndArea_data();
    void keyFollowsFileSettingsAndArea();
    void leastRecentlyUsedLeavesFirst();
    void boundedByBytes();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Writes a JPEG of the given size only when the file is absent, so later calls for the same
    // name load the existing file and leave its size and time unchanged.
    Picture picture(const QString& name, int width = 64, int height = 48);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPictureCache::init() {
    // Each test gets a fresh temporary directory, so files written by one test never affect
    // another test's keys.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Picture TestPictureCache::picture(const QString& name, int width, int height) {
    if (!QFile::exists(path(name)))
        writeFile(path(name), encodeJpeg(width, height));
    return Picture::load(path(name));
}

void TestPictureCache::keyFollowsFileSettingsAndArea_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stillFound");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("file rewritten, other size") << "size" << false;
    QTest::newRow("file touched, same size") << "time" << false;
    QTest::newRow("scale") << "scale" << false;
    QTest::newRow("gray") << "gray" << false;
    QTest::newRow("speed") << "speed" << false;
    QTest::newRow("automatic scale") << "auto" << false;
    QTest::newRow("area at a fixed scale") << "areaFixed" << true;
    QTest::newRow("area in fit mode") << "areaFit" << false;
}

void TestPictureCache::keyFollowsFileSettingsAndArea() {
    QFETCH(QString, change);
    QFETCH(bool, stillFound);
    PictureSettings settings;
    // Only the area-in-fit-mode row uses FitToWindowScale; every other row keeps a fixed scale of
    // 1, under which a new area must not change the key.
    settings.scale = change == "areaFit" ? FitToWindowScale : 1;
    QSize area(800, 600);
    PictureCache cache;
    cache.insert(PictureKey::of(path("a.jpg"), settings, area), picture("a.jpg"));

    if (change == "size")
        QVERIFY(writeFile(path("a.jpg"), encodeJpeg(80, 48)));
    if (change == "time") {
        QFile file(path("a.jpg"));
        // QFileDevice::setFileTime acts on an open file, hence the open before the time is moved
        // back an hour with the size unchanged.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    }
    if (change == "scale")
        settings.scale = 2;
    if (change == "gray")
        settings.grayScale = true;
    if (change == "speed")
        settings.speed = true;
    if (change == "auto")
        settings.autoScale = true;
    if (change.startsWith("area"))
        area = QSize(1024, 768);
    const PictureKey key = PictureKey::of(path("a.jpg"), settings, area);
    QCOMPARE(cache.contains(key), stillFound);
    QCOMPARE(cache.find(key) != nullptr, stillFound);
}

void TestPictureCache::leastRecentlyUsedLeavesFirst() {
    // At most 3 entries. The 1 GiB byte bound is far above these small pictures, so only the count
    // evicts.
    PictureCache cache(3, qint64(1) << 30);
    auto key = [this](const char* name) { return PictureKey::of(path(name), {}, {}); };
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        cache.insert(key(name), picture(name));
    QVERIFY(cache.find(key("a.jpg"))); // a used again: b is now the oldest
    cache.insert(key("d.jpg"), picture("d.jpg"));
    QCOMPARE(cache.count(), 3);
    QVERIFY(cache.contains(key("a.jpg")));
    QVERIFY(!cache.contains(key("b.jpg")));
    QVERIFY(cache.contains(key("c.jpg")));
    QVERIFY(cache.contains(key("d.jpg")));
    // The same key again replaces, never duplicates.
    cache.insert(key("c.jpg"), picture("c.jpg"));
    QCOMPARE(cache.count(), 3);
    cache.clear();
    QCOMPARE(cache.count(), 0);
    QVERIFY(!cache.contains(key("a.jpg")));
}

void TestPictureCache::boundedByBytes() {
    const Picture one = picture("a.jpg", 200, 200);
    const qint64 each = PictureCache::bytesOf(one);
    QVERIFY(each > 0);
    // The bound holds two and a half pictures: once two are in, each later insert goes over it and
    // evicts the oldest, so two remain with d among them.
    PictureCache cache(10, each * 2 + each / 2);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        cache.insert(PictureKey::of(path(name), {}, {}), picture(name, 200, 200));
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.bytes() <= each * 2 + each / 2);
    QVERIFY(cache.contains(PictureKey::of(path("d.jpg"), {}, {})));
    // A picture larger than the whole bound is not kept, and evicts nothing.
    PictureCache small(10, each - 1);
    small.insert(PictureKey::of(path("a.jpg"), {}, {}), one);
    QCOMPARE(small.count(), 0);
}

QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_PictureCache.moc"
