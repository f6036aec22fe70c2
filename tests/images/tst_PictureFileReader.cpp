// Picture files are read from regular files only, never past their bound,
// and an open never waits for a writer: what a FIFO, a device or a file that
// grows does to a load.

#include "images/Picture.h"
#include "images/PictureFileReader.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/PictureFixtures.h"
#include "util/Errors.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

class TestPictureFileReader : public QObject {
    Q_OBJECT
private slots:
    void init();

    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void readsStopAtTheBound_data();
    void readsStopAtTheBound();
    void stampOfWhatIsNoFile();
    void cancelStopsTheRead();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPictureFileReader::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPictureFileReader::onlyRegularFilesAreRead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target"); // "fifo" or a device to link to
    for (const char* name : {"x.jpg", "x.heic", "x.dng", "x.png", "x.bmp"}) {
        QTest::addRow("FIFO named %s", name) << name << "fifo";
        QTest::addRow("%s linked to /dev/zero", name) << name << "/dev/zero";
        QTest::addRow("%s linked to /dev/urandom", name) << name << "/dev/urandom";
    }
}

// Each load runs on a worker, as the program's do: one that blocked in an
// open or read without end would miss the deadline instead of hanging the
// test.
void TestPictureFileReader::onlyRegularFilesAreRead() {
    QFETCH(QString, name);
    QFETCH(QString, target);
    const QString file = path(name);
    if (target == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target, file));

    // Should an open wait all the same, a writer that comes and goes lets
    // it through, so that the test fails instead of hanging.
    const auto release = qScopeGuard([&] {
        if (target != QLatin1String("fifo"))
            return;
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    QFuture<QString> load = QtConcurrent::run([file] {
        try {
            Picture::load(file);
            return QStringLiteral("loaded");
        } catch (const Error& e) {
            return e.message();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(load.isFinished(), 10000);
    QVERIFY2(load.result() != QLatin1String("loaded"), qPrintable(load.result()));

    // A loader takes it for a file that does not load, its size for 0.
    PictureLoader loader;
    PictureSettings s;
    s.autoScale = true;
    QFuture<bool> loaded = QtConcurrent::run([&] { return loader.loadPicture(file, s); });
    QTRY_VERIFY_WITH_TIMEOUT(loaded.isFinished(), 10000);
    QVERIFY(!loaded.result());
    QCOMPARE(loader.stamp().size, -1);
}

void TestPictureFileReader::readsStopAtTheBound_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("read");
    QTest::newRow("empty") << qint64(0) << qint64(10) << true;
    QTest::newRow("below") << qint64(9) << qint64(10) << true;
    QTest::newRow("at the bound") << qint64(10) << qint64(10) << true;
    QTest::newRow("a byte past") << qint64(11) << qint64(10) << false;
    QTest::newRow("three megabytes at the bound")
        << qint64(3) * 1048576 << qint64(3) * 1048576 << true;
    QTest::newRow("three megabytes and a byte")
        << qint64(3) * 1048576 + 1 << qint64(3) * 1048576 << false;
}

void TestPictureFileReader::readsStopAtTheBound() {
    QFETCH(qint64, size);
    QFETCH(qint64, bound);
    QFETCH(bool, read);
    QByteArray content(size, 'x');
    for (qint64 i = 0; i < size; i += 4096)
        content[i] = char(i / 4096);
    QVERIFY(writeFile(path("p.jpg"), content));
    try {
        const QByteArray got = readPictureFile(path("p.jpg"), bound);
        QVERIFY(read);
        QCOMPARE(got, content);
    } catch (const IOError& e) {
        QVERIFY2(!read, qPrintable(e.message()));
        QCOMPARE(e.path(), path("p.jpg"));
    }
}

void TestPictureFileReader::stampOfWhatIsNoFile() {
    QVERIFY(writeFile(path("a.jpg"), QByteArray(1234, 'x')));
    QCOMPARE(::mkfifo(QFile::encodeName(path("f.jpg")).constData(), 0600), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d.jpg")));
    const PictureFileReader& reader = PictureFileReader::current();
    QCOMPARE(reader.stamp(path("a.jpg")).size, 1234);
    QVERIFY(reader.stamp(path("a.jpg")).modifiedMs > 0);
    QVERIFY(!reader.stamp(path("f.jpg")).exists());
    QVERIFY(!reader.stamp(path("d.jpg")).exists());
    QVERIFY(!reader.stamp(path("missing.jpg")).exists());
}

void TestPictureFileReader::cancelStopsTheRead() {
    QVERIFY(writeFile(path("p.jpg"), QByteArray(3 * 1048576, 'x')));
    std::atomic_bool cancel = true;
    QVERIFY_THROWS_EXCEPTION(IOError, readPictureFile(path("p.jpg"), qint64(1) << 30, &cancel));
    QVERIFY_THROWS_EXCEPTION(Error, Picture::load(path("p.jpg"), &cancel));
}

QTEST_GUILESS_MAIN(TestPictureFileReader)
#include "tst_PictureFileReader.moc"
