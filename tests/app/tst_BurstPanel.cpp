// Bursts in the window: the status bar's place of the current picture in
// its burst, following the picture shown and the gap of the settings file
// and of the behaviour dialog, and the overview's mark of each frame.

#include "support_window.h"

#include "app/BurstTracker.h"
#include "app/OverviewModel.h"
#include "app/OverviewView.h"
#include "app/ShootingInfoCache.h"
#include "app/SortingConsole.h"
#include "core/Bursts.h"
#include "dialogs/BehaviourDialog.h"
#include "support/ExifFixtures.h"
#include "support/JpegFixtures.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Four pictures of one camera a minute apart, then a burst of three frames
// a second apart (rows BurstStart to BurstStart + 2), then one half a
// minute later: the burst lies past the pictures read ahead of the first.
constexpr int BurstStart = 4;

QStringList writeBurst(const WindowFixture& f) {
    static const QByteArray jpeg = test::encodeJpeg(48, 32, 80);
    QStringList paths;
    for (const char* taken : {"09:00:00", "09:01:00", "09:02:00", "09:03:00", "10:00:00",
                              "10:00:01", "10:00:02", "10:00:32"}) {
        test::ExifBuilder exif;
        exif.camera("Velkar", "V-10").taken(QByteArray("2024:05:03 ") + taken);
        paths << f.write(QStringLiteral("IMG_%1.JPG").arg(paths.size() + 1),
                         test::jpegWithExif(jpeg, exif.tiff()));
    }
    return paths;
}

// The window started with settings (extra lines after the destinations)
// and the burst gathered, its first picture shown.
MainWindow& startWithBurst(WindowFixture& f, const QByteArray& settings = {}) {
    qputenv("XDG_CACHE_HOME", f.path(QStringLiteral("cache")).toUtf8());
    f.settings({"Keep"}, {f.path("keep/")}, settings);
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames(writeBurst(f));
    f.action("actionSelectFiles")->trigger();
    if (!f.waitUntilIdle())
        qFatal("the gather did not end");
    return w;
}

QLabel* burstPanel(const MainWindow& w) {
    return w.findChild<QLabel*>(QStringLiteral("burstPanel"));
}

// The panel's text, or "hidden".
QString panelShows(const MainWindow& w) {
    const QLabel* panel = burstPanel(w);
    return panel->isVisible() ? panel->text() : QStringLiteral("hidden");
}

// Whether the window has read the information of the rows.
bool read(const MainWindow& w, const QList<int>& rows) {
    const auto* infos = w.findChild<ShootingInfoCache*>();
    return infos && std::all_of(rows.cbegin(), rows.cend(),
                                [&](int row) { return infos->find(w.job().file(row)) != nullptr; });
}

const QList<int> BurstRows{BurstStart, BurstStart + 1, BurstStart + 2};

} // namespace

class tst_BurstPanel : public QObject {
    Q_OBJECT

private slots:
    void followsThePictureShown();
    void gapOfTheSettingsFile_data();
    void gapOfTheSettingsFile();
    void gapOfTheBehaviourDialog();
    void overviewMarksEachFrame();
};

void tst_BurstPanel::followsThePictureShown() {
    WindowFixture f;
    MainWindow& w = startWithBurst(f);
    w.show();
    QVERIFY(burstPanel(w));
    QTRY_VERIFY(read(w, {0}));
    QCOMPARE(panelShows(w), QStringLiteral("hidden"));
    QVERIFY(burstPanel(w)->text().isEmpty());
    f.console().goToFile(BurstStart);
    QTRY_COMPARE(panelShows(w), QStringLiteral("連写 1/3"));
    // Beside the date taken, at the bar's end.
    QVERIFY(burstPanel(w)->x() > w.findChild<QLabel*>(QStringLiteral("takenPanel"))->x());
    f.console().goToFile(BurstStart + 1);
    QCOMPARE(panelShows(w), QStringLiteral("連写 2/3"));
    f.console().goToFile(BurstStart + 2);
    QCOMPARE(panelShows(w), QStringLiteral("連写 3/3"));
    f.console().goToFile(BurstStart + 3);
    QCOMPARE(panelShows(w), QStringLiteral("hidden"));
    // A frame taken out of the job: the burst is two frames now.
    f.console().goToFile(BurstStart);
    w.job().removeFile(BurstStart + 1);
    QCOMPARE(panelShows(w), QStringLiteral("連写 1/2"));
}

void tst_BurstPanel::gapOfTheSettingsFile_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none: 2 seconds") << QByteArray() << "連写 1/3";
    QTest::newRow("a second") << QByteArray("[Setting]\r\nBurstGap=1\r\n") << "連写 1/3";
    QTest::newRow("half a second parts them")
        << QByteArray("[Setting]\r\nBurstGap=0.5\r\n") << "hidden";
    QTest::newRow("0: off") << QByteArray("[Setting]\r\nBurstGap=0\r\n") << "hidden";
}

void tst_BurstPanel::gapOfTheSettingsFile() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    WindowFixture f;
    MainWindow& w = startWithBurst(f, settings);
    w.show();
    // The frames are read as the pictures on screen and ahead (with the gap
    // off, for their dates alone).
    f.console().goToFile(BurstStart);
    QTRY_VERIFY(read(w, BurstRows));
    // Shown again once everything is read: the panel asks the bursts as the
    // picture is shown, whatever notice of them is still on its way.
    f.console().goToFile(BurstStart);
    QCOMPARE(panelShows(w), shown);
}

void tst_BurstPanel::gapOfTheBehaviourDialog() {
    WindowFixture f;
    MainWindow& w = startWithBurst(f, "[Setting]\r\nBurstGap=0\r\n");
    w.show();
    // Off: nothing is read for bursts, only the pictures on screen and
    // just ahead for their dates.
    const auto* tracker = w.findChild<BurstTracker*>();
    QTRY_VERIFY(read(w, {0}));
    QVERIFY(!w.findChild<ShootingInfoCache*>()->isReading());
    QVERIFY(!read(w, BurstRows));
    auto* dialog = w.findChild<BehaviourDialog*>();
    const auto answer = [&](double seconds) {
        dialog->show();
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("burstGapBox"))->setValue(seconds);
        dialog->onOkClicked();
    };
    // Turned on: the whole job is read for it, the burst past what is on
    // screen too.
    answer(2);
    QTRY_VERIFY(tracker->placeOf(BurstStart).inBurst());
    QCOMPARE(tracker->placeOf(BurstStart + 2), (BurstPlace{0, 3, 3}));
    f.console().goToFile(BurstStart + 2);
    QCOMPARE(panelShows(w), QStringLiteral("連写 3/3"));
    answer(0);
    QCOMPARE(panelShows(w), QStringLiteral("hidden"));
}

void tst_BurstPanel::overviewMarksEachFrame() {
    WindowFixture f;
    MainWindow& w = startWithBurst(f);
    w.resize(900, 700);
    w.show();
    f.action("actionOverview")->trigger();
    auto* view = w.findChild<OverviewView*>(QStringLiteral("overview"));
    QVERIFY(view->isVisible());
    const OverviewModel& m = *view->overviewModel();
    const auto placeOf = [&](int jobRow) {
        return m.indexOfJobRow(jobRow).data(OverviewModel::BurstRole).value<BurstPlace>();
    };
    // Read after the gather, though no picture of it was shown.
    QTRY_VERIFY(placeOf(BurstStart).inBurst());
    const int burst = placeOf(BurstStart).burst;
    QCOMPARE(placeOf(BurstStart), (BurstPlace{burst, 1, 3}));
    QCOMPARE(placeOf(BurstStart + 1), (BurstPlace{burst, 2, 3}));
    QCOMPARE(placeOf(BurstStart + 2), (BurstPlace{burst, 3, 3}));
    QVERIFY(!placeOf(BurstStart + 3).inBurst());
    QVERIFY(!placeOf(0).inBurst());
    QVERIFY(!m.headerIndex(0).data(OverviewModel::BurstRole).value<BurstPlace>().inBurst());
    // Painted (under the sanitizers, the bar's clipped shape and text).
    QVERIFY(!view->viewport()->grab().isNull());

    // The bursts change while it is shown: the view is told, and only the
    // mark changed, so the grid keeps its layout.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    emit w.findChild<BehaviourDialog*>()->burstGapChosen(0);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.constLast().at(2).value<QList<int>>(), QList<int>{OverviewModel::BurstRole});
    QVERIFY(!placeOf(BurstStart).inBurst());
}

QTEST_MAIN(tst_BurstPanel)
#include "tst_BurstPanel.moc"
