// The desktop's thumbnails after a run, from what the run did: a moved
// file's entry follows it, one sent to the trash or deleted by an undo goes,
// and a copy leaves every entry where it was.

#include "app/RunThumbnails.h"
#include "core/JobModel.h"
#include "images/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

Q_DECLARE_METATYPE(velkar::RunKind)

class TestRunThumbnails : public QObject {
    Q_OBJECT

private slots:
    void entriesFollowTheRun_data();
    void entriesFollowTheRun();
};

void TestRunThumbnails::entriesFollowTheRun_data() {
    QTest::addColumn<RunKind>("kind");
    QTest::addColumn<bool>("trash");    // the entry's folder is the trash
    QTest::addColumn<bool>("atSource"); // a thumbnail of the step's source is left
    QTest::addColumn<bool>("atTarget"); // one of its target is made
    QTest::newRow("move") << RunKind::Move << false << false << true;
    QTest::newRow("move to the trash") << RunKind::Move << true << false << false;
    QTest::newRow("copy") << RunKind::Copy << false << true << false;
    // An undo's step goes from where the run put the file to where it was.
    QTest::newRow("undo of a move") << RunKind::UndoMove << false << false << true;
    QTest::newRow("undo of a move to the trash") << RunKind::UndoMove << true << false << false;
    // The source of an undone copy's step is the copy it deleted.
    QTest::newRow("undo of a copy") << RunKind::UndoCopy << false << false << false;
}

void TestRunThumbnails::entriesFollowTheRun() {
    QFETCH(RunKind, kind);
    QFETCH(bool, trash);
    QFETCH(bool, atSource);
    QFETCH(bool, atTarget);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ThumbnailCache cache(dir.filePath(QStringLiteral("cache/thumbnails")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    const QString source = dir.filePath(QStringLiteral("in/a.bmp"));
    const QString target = dir.filePath(QStringLiteral("out/a.bmp"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(source, "BMP"));
    const qint64 mtime = ThumbnailCache::modificationTime(source);
    QImage thumbnail(8, 6, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    QVERIFY(cache.write(source, mtime, thumbnail, ThumbnailSize::Normal));

    // The disk as the run left it.
    switch (kind) {
    case RunKind::Copy:
        QVERIFY(QFile::copy(source, target));
        break;
    case RunKind::UndoCopy:
        QVERIFY(QFile::copy(source, target));
        QVERIFY(QFile::remove(source));
        break;
    default:
        QVERIFY(QFile::rename(source, target));
    }
    const QString folder = trash ? trashAssignment() : dir.filePath(QStringLiteral("out/"));
    updateThumbnailsAfterRun(cache, kind, {JournalEntry{0, source, target, folder}});

    const auto hasThumbnail = [&](const QString& path) {
        return cache.readFresh(path, mtime, ThumbnailSize::Normal).pixelColor(1, 1) ==
               QColor(Qt::red);
    };
    QCOMPARE(QFile::exists(cache.thumbnailPath(source, ThumbnailSize::Normal)), atSource);
    QCOMPARE(hasThumbnail(target), atTarget);
    if (atSource)
        QVERIFY(hasThumbnail(source));
}

QTEST_GUILESS_MAIN(TestRunThumbnails)
#include "tst_RunThumbnails.moc"
