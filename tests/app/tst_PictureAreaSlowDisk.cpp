// The picture area on a disk that does not answer or answers slowly: the
// window thread never waits for it.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"
#include "support/PictureFixtures.h"
#include "support/RecordingStatusSink.h"
#include "support/SlowPictureReader.h"

#include <QApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velkar;
using namespace velkar::test;

namespace {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestPictureAreaSlowDisk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowGoesOnWhileTheReadIsStuck_data();
    void windowGoesOnWhileTheReadIsStuck();
    void newestRequestWinsOverAStuckRead();
    void messageWaitsForTheReadOfABitmap();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void makeArea();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SlowPictureReader> m_reader;
    RecordingStatusSink m_sink;
    std::unique_ptr<PictureArea> m_area;
};

void TestPictureAreaSlowDisk::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_reader = std::make_unique<SlowPictureReader>();
}

void TestPictureAreaSlowDisk::cleanup() {
    if (m_reader)
        m_reader->openGate();
    // The area waits for its workers; only then may the reader go.
    m_area.reset();
    m_reader.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureAreaSlowDisk::makeArea() {
    m_area = std::make_unique<PictureArea>();
    sendStatusTo(*m_area, m_sink);
    m_area->resize(320, 240);
    m_area->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
}

void TestPictureAreaSlowDisk::windowGoesOnWhileTheReadIsStuck_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kindText"); // after the name and size
    const QImage picture = quadrants(200, 120);
    QTest::newRow("JPEG") << "a.jpg" << qtEncoded(picture, "jpeg") << QString();
    QTest::newRow("RAW") << "a.dng" << minimalDng(qtEncoded(picture, "jpeg"), picture.size())
                         << QStringLiteral(" RAW ﾌﾟﾚﾋﾞｭｰ");
    QTest::newRow("bitmap") << "a.bmp" << qtEncoded(picture, "bmp") << QString();
}

void TestPictureAreaSlowDisk::windowGoesOnWhileTheReadIsStuck() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kindText);
    QVERIFY(writeFile(path(name), content));
    makeArea();
    PaintCounter counter;
    m_area->viewport()->installEventFilter(&counter);

    m_reader->closeGate();
    m_area->loadPicture(path(name), {});
    // A worker, never the window thread, is held in the open.
    QVERIFY(m_reader->waitUntilHeld());
    QVERIFY(!m_reader->openers().contains(QThread::currentThread()));
    QVERIFY(m_area->isDecoding());

    // Meanwhile the window thread takes its events and repaints.
    bool fired = false;
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    const int paintsBefore = counter.paints;
    m_area->viewport()->update();
    QTRY_VERIFY(counter.paints > paintsBefore);
    QVERIFY(m_area->isDecoding());

    // The read completes: the picture is shown, named with its file's size.
    m_reader->openGate();
    QTRY_VERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->picture().size(), QSize(200, 120));
    QCOMPARE(cornerColours(m_area->picture().image()), QByteArray("RGWB"));
    QVERIFY(m_area->pictureView()->isVisible());
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    if (!name.endsWith(QLatin1String(".bmp"))) // bitmaps make no reports
        QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture),
                 QStringLiteral("%1 (%2byte)%3")
                     .arg(name, grouped.toString(qint64(content.size())), kindText));
    QVERIFY(!m_reader->openers().contains(QThread::currentThread()));
    QVERIFY(!m_reader->staters().isEmpty());
    QVERIFY(!m_reader->staters().contains(QThread::currentThread()));

    // Shown again from the cache, and the fit mode's text after a resize:
    // still no file touched on the window thread.
    m_area->prefetch({path(name)}, {});
    QTRY_VERIFY(!m_area->isPrefetching());
    m_area->loadPicture(path(name), {});
    QTRY_VERIFY(!m_area->isDecoding());
    m_area->resize(m_area->size() + QSize(20, 10));
    QVERIFY(!m_reader->openers().contains(QThread::currentThread()));
    QVERIFY(!m_reader->staters().contains(QThread::currentThread()));
}

void TestPictureAreaSlowDisk::newestRequestWinsOverAStuckRead() {
    const QImage first = quadrants(200, 120);
    QVERIFY(writeFile(path("stuck.jpg"), qtEncoded(first, "jpeg")));
    QVERIFY(writeFile(path("next.jpg"), encodeJpeg(64, 48)));
    makeArea();
    m_reader->closeGate();
    m_area->loadPicture(path("stuck.jpg"), {});
    QVERIFY(m_reader->waitUntilHeld());

    // The next key asks for another picture while the first read hangs; once
    // the disk answers, only the newest is shown.
    m_area->loadPicture(path("next.jpg"), {});
    QCOMPARE(m_area->pictureFileName(), path("next.jpg"));
    m_reader->openGate();
    QTRY_VERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->picture().size(), QSize(64, 48));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("next.jpg (")));
}

// A text given while a bitmap is read shows once it comes (a bitmap makes
// no reports of its own, so nothing else would show it).
void TestPictureAreaSlowDisk::messageWaitsForTheReadOfABitmap() {
    QVERIFY(quadrants(40, 30).save(path("b.bmp"), "BMP"));
    makeArea();
    m_reader->closeGate();
    m_area->loadPicture(path("b.bmp"), {});
    QVERIFY(m_reader->waitUntilHeld());
    m_area->showMessageAfterDecode(QStringLiteral("保存終了"));
    QCOMPARE(m_area->messageAfterDecode(), QStringLiteral("保存終了"));
    m_reader->openGate();
    QTRY_VERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->picture().size(), QSize(40, 30));
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QStringLiteral("保存終了"));
    QCOMPARE(m_area->messageAfterDecode(), QString());
}

QTEST_MAIN(TestPictureAreaSlowDisk)
#include "tst_PictureAreaSlowDisk.moc"
