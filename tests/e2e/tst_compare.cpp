// Keeping the best of a burst with the real program on a real display: the
// compare view opened with its key, the candidate assigned with the keys of
// the console and moved on, the single view back with Esc, and the move
// through the File menu putting each picture where the keys sent it.

#include "support/ExifFixtures.h"
#include "support_e2e.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestCompare : public QObject {
    Q_OBJECT

private slots:
    void init() { d = velkar::e2e::startDesktop(); }
    void cleanup() {
        if (QTest::currentTestFailed())
            d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()));
        d.reset();
    }
    void comparesAssignsAndMoves();

private:
    // A picture of colour taken by camera at time (EXIF date and
    // sub-seconds).
    QString photo(const QString& name, const QColor& colour, const QByteArray& camera,
                  const QByteArray& time, const QByteArray& subSec) {
        const QString path = d->writeJpeg(name, colour, 320, 240);
        velkar::test::ExifBuilder exif;
        exif.camera("Velkar", camera).taken(time, subSec);
        return d->writeFile(name, velkar::test::jpegWithExif(readFile(path), exif.tiff()));
    }

    std::unique_ptr<Desktop> d;
};

void TestCompare::comparesAssignsAndMoves() {
    const QString keep = d->makeFolder(QStringLiteral("sorted/keep"));
    const QString maybe = d->makeFolder(QStringLiteral("sorted/maybe"));
    d->writeSettings({QStringLiteral("keep"), QStringLiteral("maybe")}, {keep, maybe});
    // A burst of three, half a second apart, and a picture ten minutes on.
    const QStringList pictures{
        photo(QStringLiteral("in/b1.jpg"), Qt::red, "A", "2024:05:03 10:00:00", "00"),
        photo(QStringLiteral("in/b2.jpg"), Qt::green, "A", "2024:05:03 10:00:00", "50"),
        photo(QStringLiteral("in/b3.jpg"), Qt::blue, "A", "2024:05:03 10:00:01", "00"),
        photo(QStringLiteral("in/o1.jpg"), Qt::yellow, "A", "2024:05:03 10:10:00", "00"),
    };
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines(pictures));
    QProcess* program = d->startVelkar({job});
    QVERIFY(program->state() == QProcess::Running);
    const QString window = d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // F7: b1 pinned as the reference, b2 the candidate. k sends b2 to keep
    // and brings b3, m sends b3 to maybe; Esc goes back to the single view,
    // and File > Move (&M) moves what was assigned.
    QVERIFY2(d->keys(window, {QStringLiteral("F7")}), qPrintable(d->lastError()));
    // Both pictures side by side: the red reference and the green candidate.
    QVERIFY2(
        d->waitForPixels(window, [](const QColor& c) { return c.green() > 200 && c.red() < 60; }),
        qPrintable(d->lastError()));
    QVERIFY2(
        d->waitForPixels(window, [](const QColor& c) { return c.red() > 200 && c.green() < 60; }),
        qPrintable(d->lastError()));
    QVERIFY2(d->keys(window, {QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("Escape"),
                              QStringLiteral("alt+f"), QStringLiteral("m")}),
             qPrintable(d->lastError()));

    const QString kept = keep + QStringLiteral("b2.jpg");
    const QString maybed = maybe + QStringLiteral("b3.jpg");
    waitUntil([&] { return QFileInfo::exists(kept) && QFileInfo::exists(maybed); });
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(QFileInfo::exists(maybed));
    QVERIFY(!QFileInfo::exists(pictures.at(1)));
    QVERIFY(!QFileInfo::exists(pictures.at(2)));
    // The reference and the picture after the burst stay where they were.
    QVERIFY(QFileInfo::exists(pictures.at(0)));
    QVERIFY(QFileInfo::exists(pictures.at(3)));
    QCOMPARE(QDir(keep).entryList(QDir::Files).size(), 1);
    QCOMPARE(QDir(maybe).entryList(QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"
