// The overview: the job grouped by destination as a grid of thumbnails, and
// mending assignments there, driven on the real window.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/OverviewModel.h"
#include "app/OverviewView.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/JobModel.h"
#include "images/ThumbnailCache.h"
#include "support/VideoFixtures.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <tuple>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Destinations Apple (/a/), Banana (/b/), Berry (/b/ again) and Cherry
// (/c/), and files small pictures p0 ... p<files-1>, all unassigned.
MainWindow& overviewWindow(WindowFixture& f, int files, const QByteArray& extra = QByteArray()) {
    // The desktop's thumbnail cache of this test alone.
    qputenv("XDG_CACHE_HOME", f.path(QStringLiteral("cache")).toUtf8());
    f.settings({"Apple", "Banana", "Berry", "Cherry"}, {"/a/", "/b/", "/b/", "/c/"}, extra);
    MainWindow& w = f.start();
    w.resize(900, 700);
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << f.bmp(QStringLiteral("p%1.bmp").arg(i), 40, 30);
    if (!names.isEmpty()) {
        f.dialogs->setNextFileNames(names);
        f.action("actionSelectFiles")->trigger();
    }
    return w;
}

OverviewView* overview(const MainWindow& w) {
    return w.findChild<OverviewView*>(QStringLiteral("overview"));
}

OverviewView* openOverview(const WindowFixture& f) {
    f.action("actionOverview")->trigger();
    OverviewView* view = overview(*f.window);
    return view && view->isVisible() ? view : nullptr;
}

QStringList sectionNames(const OverviewModel& m) {
    QStringList names;
    for (int s = 0; s < m.sectionCount(); ++s)
        names << m.sectionName(s);
    return names;
}

QList<QList<int>> sectionFiles(const OverviewModel& m) {
    QList<QList<int>> files;
    for (int s = 0; s < m.sectionCount(); ++s)
        files << m.sectionFiles(s);
    return files;
}

void select(OverviewView* view, const QList<int>& rows) {
    view->selectJobRows(rows);
}

// A job of files that are not there (each thumbnail a placeholder at once)
// with the destinations Apple (/a/) and Cherry (/c/).
void fillJob(JobModel& job, const QTemporaryDir& dir, int files) {
    job.setDestinations({"Apple", "Cherry"}, {"/a/", "/c/"});
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << dir.filePath(QStringLiteral("missing%1.jpg").arg(i));
    job.replaceFiles(paths);
}

// The first file shown whole on screen with the one after it.
int fileWhollyOnScreen(const OverviewView& view) {
    const OverviewModel& m = *view.overviewModel();
    const QRect screen = view.viewport()->rect();
    for (int row = 0; row + 1 < m.rowCount(); ++row) {
        const QRect cell = view.visualRect(m.index(row));
        if (!m.isHeader(m.index(row)) && !m.isHeader(m.index(row + 1)) && screen.contains(cell) &&
            screen.contains(view.visualRect(m.index(row + 1))))
            return m.jobRow(m.index(row));
    }
    return -1;
}

} // namespace

class TestOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsInDestinationOrderWithUnassignedLast();
    void foldingASectionHidesItsFiles();
    void keysAssignTheSelectionAsTheConsoleWould_data();
    void keysAssignTheSelectionAsTheConsoleWould();
    void undoTakesBackTheLastChangeOnly();
    void enterShowsThePictureAndEscReturns();
    void busyWindowRefusesChanges();
    void arrowsMoveThroughTheGridAndShiftExtends();
    void thumbnailsGoToTheDesktopCacheAndDamagedOnesGetAPlaceholder();
    void arrivingThumbnailsKeepALargeJobsLayoutAndScrollPosition();
    void assignmentKeepsTheSelectionAndScrollPosition_data();
    void assignmentKeepsTheSelectionAndScrollPosition();
    void filesLeavingTheJobKeepTheSelectionOfTheOthers();
    void followingTheJobEndsAsAFreshGroupingWould();
    void videosAreMarked();
    void aVideosThumbnailCarriesAPlayMark();
};

void TestOverview::sectionsInDestinationOrderWithUnassignedLast() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 8);
    JobModel& job = w.job();
    job.setAssignment(0, "/c/");
    job.setAssignment(1, "/a/");
    job.setAssignment(3, "/c/");
    job.setAssignment(4, "/elsewhere/"); // from a data file of another list
    job.setAssignment(6, "/b/");
    f.console().goToFile(3);

    OverviewView* view = openOverview(f);
    QVERIFY(view);
    QVERIFY(!f.pictureArea()->isVisible());
    const OverviewModel& m = *view->overviewModel();
    // Banana and Berry share a folder: one section, under the first name.
    QCOMPARE(sectionNames(m), (QStringList{"Apple", "Banana", "Cherry", QStringLiteral("ゴミ箱"),
                                           "/elsewhere/", QStringLiteral("未指定")}));
    QCOMPARE(sectionFiles(m), (QList<QList<int>>{{1}, {6}, {0, 3}, {}, {4}, {2, 5, 7}}));
    QCOMPARE(m.index(m.headerIndex(2).row()).data(OverviewModel::CountRole).toInt(), 2);
    QCOMPARE(m.sectionFolder(2), QStringLiteral("/c/"));
    // A header shows a destination's folder, but never the trash's stored marker.
    QCOMPARE(m.headerIndex(2).data(OverviewModel::FolderRole).toString(), QStringLiteral("/c/"));
    QCOMPARE(m.headerIndex(3).data(OverviewModel::FolderRole).toString(), QString());
    // Headers and files interleave in that order.
    QCOMPARE(m.rowCount(), 6 + 8);
    QCOMPARE(m.jobRow(m.index(m.headerIndex(2).row() + 2)), 3);
    // The current file is the one selected.
    QCOMPARE(view->selectedJobRows(), QList<int>{3});
    QCOMPARE(w.focusWidget(), view);

    // A change made while the overview is shown appears at once.
    job.setAssignment(7, "/a/");
    QCOMPARE(sectionFiles(m).constFirst(), (QList<int>{1, 7}));
}

void TestOverview::foldingASectionHidesItsFiles() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 5);
    w.job().setAssignment(1, "/c/");
    w.job().setAssignment(3, "/c/");
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    OverviewModel& m = *view->overviewModel();
    const int cherry = 2;
    const int rows = m.rowCount();
    view->selectJobRows({1, 4});
    QTRY_VERIFY(view->visualRect(m.headerIndex(cherry)).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m.headerIndex(cherry)).center());
    QVERIFY(m.isCollapsed(cherry));
    QCOMPARE(m.rowCount(), rows - 2);
    QVERIFY(!m.indexOfJobRow(1).isValid());
    // Still counted, still a target: a file assigned there goes into it.
    QCOMPARE(m.headerIndex(cherry).data(OverviewModel::CountRole).toInt(), 2);
    // The folded file left the selection; the other stayed.
    QCOMPARE(view->selectedJobRows(), QList<int>{4});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m.headerIndex(cherry)).center());
    QVERIFY(!m.isCollapsed(cherry));
    QCOMPARE(m.rowCount(), rows);
    QCOMPARE(view->selectedJobRows(), QList<int>{4});
}

void TestOverview::keysAssignTheSelectionAsTheConsoleWould_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("folder");
    QTest::newRow("letter") << int(Qt::Key_C) << "/c/";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "";
    QTest::newRow("Delete: the trash") << int(Qt::Key_Delete) << trashAssignment();
    QTest::newRow("digit, number-send mode") << int(Qt::Key_3) << "/b/"; // button 3: Berry
}

void TestOverview::keysAssignTheSelectionAsTheConsoleWould() {
    QFETCH(int, key);
    QFETCH(QString, folder);
    const QByteArray numberSend("[Advanced]\r\nNumberSend=1\r\n");
    const QList<int> chosen{1, 2, 5};

    // The same job in two windows: one sorted in the console, file by file,
    // one in the overview, all at once.
    WindowFixture console;
    MainWindow& c = overviewWindow(console, 7, numberSend);
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 7, numberSend);
    for (MainWindow* window : {&c, &w}) {
        window->job().setAssignment(2, "/a/");
        window->job().setAssignment(5, "/c/");
        window->job().setAssignment(6, "/a/");
    }
    for (int row : chosen) {
        console.console().goToFile(row);
        QTest::keyClick(console.destinationBox(), Qt::Key(key));
    }
    f.console().goToFile(4);
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    select(view, chosen);
    QTest::keyClick(view, Qt::Key(key));

    for (int row : chosen)
        QCOMPARE(w.job().assignment(row), folder);
    QCOMPARE(w.job().assignment(6), QStringLiteral("/a/"));
    // The file that was current stays so; the console moved on. Apart from
    // that the data files are the same to the byte.
    QCOMPARE(w.job().currentIndex(), 4);
    const QByteArray bytes = dataFileBytes(w.job().entries(), 4);
    const QByteArray reference = dataFileBytes(c.job().entries(), 4);
    QCOMPARE(QByteArray(bytes).replace(f.dir.path().toUtf8(), "<dir>"),
             QByteArray(reference).replace(console.dir.path().toUtf8(), "<dir>"));

    // The files moved to their section and are still the selection.
    const OverviewModel& m = *view->overviewModel();
    const int section = m.sectionOfJobRow(chosen.constFirst());
    QCOMPARE(m.sectionFolder(section), folder);
    for (int row : chosen)
        QCOMPARE(m.sectionOfJobRow(row), section);
    QCOMPARE(view->selectedJobRows(), chosen);
}

void TestOverview::undoTakesBackTheLastChangeOnly() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 4);
    w.job().setAssignment(3, "/b/");
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    select(view, {0, 1});
    QTest::keyClick(view, Qt::Key_A);
    select(view, {1, 3});
    QTest::keyClick(view, Qt::Key_C);
    QCOMPARE(w.job().assignments(), (QStringList{"/a/", "/c/", "", "/c/"}));

    // Ctrl+Z is the overview's here, not the window's undo of a run.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.job().assignments(), (QStringList{"/a/", "/a/", "", "/b/"}));
    QCOMPARE(view->selectedJobRows(), (QList<int>{1, 3}));
    QCOMPARE(view->overviewModel()->sectionOfJobRow(3), 1); // Banana again
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.job().assignments(), (QStringList{"", "", "", "/b/"}));
    // Nothing more to take back.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.job().assignments(), (QStringList{"", "", "", "/b/"}));
    QVERIFY(f.messages->errors().isEmpty());
}

void TestOverview::enterShowsThePictureAndEscReturns() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 5);
    w.job().setAssignment(0, "/c/");
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    // Esc goes back to the picture as it was.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
    QVERIFY(f.pictureArea()->isVisible());
    QCOMPARE(w.job().currentIndex(), 0);

    QVERIFY(openOverview(f));
    select(view, {3});
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->isVisible());
    QVERIFY(f.pictureArea()->isVisible());
    QCOMPARE(w.job().currentIndex(), 3);
    QCOMPARE(f.fileBox()->currentIndex(), 3);

    // F6 again leaves as well.
    QVERIFY(openOverview(f));
    QCOMPARE(view->selectedJobRows(), QList<int>{3});
    f.action("actionOverview")->trigger();
    QVERIFY(!view->isVisible());
    QCOMPARE(f.action("actionOverview")->shortcut(), QKeySequence(Qt::Key_F6));
}

void TestOverview::busyWindowRefusesChanges() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 3);
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    select(view, {0, 1});
    {
        const CommandGuard::Hold hold = w.commandGuard().hold();
        QTest::keyClick(view, Qt::Key_C);
        QTest::keyClick(view, Qt::Key_Backspace);
        view->assignDestination(1);
        QCOMPARE(w.job().assignments(), (QStringList{"", "", ""}));
    }
    QTest::keyClick(view, Qt::Key_C);
    QCOMPARE(w.job().assignments(), (QStringList{"/c/", "/c/", ""}));
}

void TestOverview::arrowsMoveThroughTheGridAndShiftExtends() {
    WindowFixture f;
    MainWindow& w = overviewWindow(f, 14);
    for (int i = 0; i < 3; ++i)
        w.job().setAssignment(i, "/a/");
    f.console().goToFile(0);
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    const OverviewModel& m = *view->overviewModel();
    const auto current = [&] { return m.jobRow(view->currentIndex()); };
    // Apple holds 0-2, the unassigned section 3-13 over several rows.
    QTRY_VERIFY(view->visualRect(m.indexOfJobRow(13)).isValid());
    int columns = 1;
    const int top = view->visualRect(m.indexOfJobRow(3)).top();
    while (view->visualRect(m.indexOfJobRow(3 + columns)).top() == top)
        ++columns;
    QVERIFY2(columns >= 4 && columns < 11, qPrintable(QString::number(columns)));

    // Right from a section's last file goes over the next header.
    select(view, {2});
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(current(), 3);
    // Down moves a row within the section; Up from its first row goes into
    // the last row of the section above, never onto a header.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(current(), 3 + columns);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(current(), 0);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(current(), 13);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(current(), 0);
    QCOMPARE(view->selectedJobRows(), QList<int>{0});

    // Down from a section's last row keeps the column in the next one;
    // Shift extends along the job's order, row after row, not as a block.
    select(view, {2});
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(current(), 5);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(current(), 5 + columns);
    QList<int> expected;
    for (int i = 2; i <= 5 + columns; ++i)
        expected << i;
    QCOMPARE(view->selectedJobRows(), expected);
    // Ctrl+click adds one file apart.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(m.indexOfJobRow(13)).center());
    QCOMPARE(view->selectedJobRows(), expected + QList<int>{13});
    // Shift+click takes every file between the anchor and the click.
    select(view, {1});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->visualRect(m.indexOfJobRow(9)).center());
    QCOMPARE(view->selectedJobRows(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void TestOverview::thumbnailsGoToTheDesktopCacheAndDamagedOnesGetAPlaceholder() {
    WindowFixture f;
    qputenv("XDG_CACHE_HOME", f.path(QStringLiteral("cache")).toUtf8());
    f.settings({"Apple"}, {"/a/"});
    MainWindow& w = f.start();
    const QString good = f.bmp(QStringLiteral("a-good.bmp"), 300, 200);
    const QString bad = f.write(QStringLiteral("b-bad.bmp"), "BM not really");
    f.dialogs->setNextFileNames({good, bad});
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(w.job().fileCount(), 2);
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    const OverviewModel& m = *view->overviewModel();
    const auto picture = [&](int row) {
        return m.indexOfJobRow(row).data(Qt::DecorationRole).value<QImage>();
    };
    QTRY_COMPARE(picture(0).size(), QSize(128, 85));
    QTRY_VERIFY(!picture(1).isNull());
    QCOMPARE(picture(1), view->thumbnails()->placeholder());

    const ThumbnailCache cache(f.path(QStringLiteral("cache/thumbnails")));
    QVERIFY(!cache.readFresh(good, ThumbnailCache::modificationTime(good), ThumbnailSize::Normal)
                 .isNull());
    QVERIFY(cache.hasFreshFailure(bad, ThumbnailCache::modificationTime(bad)));
    // A picture that cannot be read is no error to report here.
    QVERIFY(f.messages->errors().isEmpty());
}

void TestOverview::arrivingThumbnailsKeepALargeJobsLayoutAndScrollPosition() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // More files than one batch of the layout. None of them is there, so
    // each one's placeholder arrives at once, as a change of the model.
    JobModel job;
    QStringList paths;
    for (int i = 0; i < 5000; ++i)
        paths << dir.filePath(QStringLiteral("missing%1.jpg").arg(i));
    job.replaceFiles(paths);
    OverviewView view(
        job, [] { return true; }, ThumbnailCache(dir.filePath(QStringLiteral("cache"))));
    view.resize(600, 400);
    view.show();
    view.enter();
    const OverviewModel& m = *view.overviewModel();
    const QModelIndex last = m.indexOfJobRow(job.fileCount() - 1);
    const auto shown = [](const QModelIndex& index) {
        return !index.data(Qt::DecorationRole).value<QImage>().isNull();
    };
    QTRY_VERIFY(shown(m.indexOfJobRow(0)));
    QScrollBar* bar = view.verticalScrollBar();
    // Laid out to the end: the last file's place is the bottom of the grid.
    QTRY_VERIFY(bar->maximum() > 0 &&
                view.visualRect(last).bottom() + bar->value() >= bar->maximum());

    bar->setValue(bar->maximum());
    const int end = bar->value();
    QSignalSpy moved(bar, &QScrollBar::valueChanged);
    QTRY_VERIFY(shown(last));
    QTRY_COMPARE(view.thumbnails()->pendingCount(), 0);
    // The thumbnails of the last screen came in while it was shown; the
    // grid stayed where the user put it.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(bar->value(), end);
    QVERIFY(view.visualRect(last).intersects(view.viewport()->rect()));
}

void TestOverview::assignmentKeepsTheSelectionAndScrollPosition_data() {
    QTest::addColumn<int>("files");
    QTest::newRow("laid out at once") << 300;
    // The layout after the change runs in batches, the scroll range growing
    // from the first one's.
    QTest::newRow("larger than a batch of the layout") << 5000;
}

void TestOverview::assignmentKeepsTheSelectionAndScrollPosition() {
    QFETCH(int, files);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JobModel job;
    fillJob(job, dir, files);
    OverviewView view(
        job, [] { return true; }, ThumbnailCache(dir.filePath(QStringLiteral("cache"))));
    view.resize(600, 500);
    view.show();
    view.enter();
    OverviewModel& m = *view.overviewModel();
    QScrollBar* bar = view.verticalScrollBar();
    // Laid out to the end: the last file's place is the bottom of the grid.
    const auto laidOut = [&] {
        const QModelIndex last = m.index(m.rowCount() - 1);
        return bar->maximum() > 0 &&
               view.visualRect(last).bottom() + bar->value() >= bar->maximum();
    };
    QTRY_VERIFY(laidOut());
    bar->setValue(bar->maximum() * 3 / 4);
    const int position = bar->value();
    const int first = fileWhollyOnScreen(view);
    QVERIFY(first >= 0);
    const QList<int> chosen{first, first + 1};
    select(&view, chosen);
    QCOMPARE(bar->value(), position);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);

    // Off to Cherry's section near the top, and back: each time the files
    // stay selected, the grid where the user put it.
    for (const auto& [key, modifiers, folder] :
         {std::tuple{Qt::Key_C, Qt::KeyboardModifiers{}, QStringLiteral("/c/")},
          std::tuple{Qt::Key_Z, Qt::KeyboardModifiers{Qt::ControlModifier}, QString()}}) {
        QTest::keyClick(&view, key, modifiers);
        QCOMPARE(job.assignment(first), folder);
        QCOMPARE(job.assignment(first + 1), folder);
        QCOMPARE(view.selectedJobRows(), chosen);
        QCOMPARE(m.jobRow(view.currentIndex()), first);
        // The layout the change asked for, now, and to its end.
        view.doItemsLayout();
        QTRY_VERIFY(laidOut());
        QCOMPARE(bar->value(), position);
    }
    QCOMPARE(resets.count(), 0);
}

void TestOverview::filesLeavingTheJobKeepTheSelectionOfTheOthers() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JobModel job;
    fillJob(job, dir, 300);
    job.setAssignment(10, "/a/");
    job.setAssignment(11, "/a/");
    OverviewView view(
        job, [] { return true; }, ThumbnailCache(dir.filePath(QStringLiteral("cache"))));
    view.resize(600, 500);
    view.show();
    view.enter();
    OverviewModel& m = *view.overviewModel();
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();
    const int chosen = fileWhollyOnScreen(view);
    QVERIFY(chosen > 20);
    select(&view, {chosen});
    const int rows = m.rowCount();
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);

    // As a run takes done files out: from another section and from the
    // file's own, before it.
    job.removeFiles({10, 11, 3});
    QCOMPARE(m.rowCount(), rows - 3);
    QCOMPARE(resets.count(), 0);
    QVERIFY(!removed.isEmpty());
    QCOMPARE(m.sectionFiles(0), QList<int>{});
    QCOMPARE(view.selectedJobRows(), QList<int>{chosen - 3});
    QCOMPARE(m.jobRow(view.currentIndex()), chosen - 3);
    view.doItemsLayout();
    QCOMPARE(bar->value(), position);
}

// A video's thumbnail is its poster: the row says it is a video, so that
// the view marks it; by extension, without reading the file.
void TestOverview::videosAreMarked() {
    JobModel job;
    job.replaceFiles({"/p/a.jpg", "/p/b.MOV", "/p/c.heic", "/p/d.mkv", "/p/e.webm"});
    OverviewModel m(job, nullptr);
    m.setActive(true);
    QStringList marked;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.index(r).data(OverviewModel::VideoRole).toBool())
            marked << m.index(r).data(Qt::DisplayRole).toString();
    QCOMPARE(marked, (QStringList{"b.MOV", "d.mkv", "e.webm"}));
}

// Drawn: the clip's poster and a still of the same picture side by side;
// only the poster carries the white play triangle, in its bottom left
// quadrant (blue in both).
void TestOverview::aVideosThumbnailCarriesAPlayMark() {
    WindowFixture f;
    qputenv("XDG_CACHE_HOME", f.path(QStringLiteral("cache")).toUtf8());
    f.settings({"Apple"}, {"/a/"});
    MainWindow& w = f.start();
    w.resize(900, 700);
    const QString failure =
        test::makeClip(f.path(QString()), QStringLiteral("clip.mp4"), 320, 180, 1.0,
                       {QStringLiteral("-c:v"), QStringLiteral("libx264")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString still = f.path(QStringLiteral("still.png"));
    QVERIFY(test::quadrantsImage(320, 180).save(still));
    f.dialogs->setNextFileNames({f.path(QStringLiteral("clip.mp4")), still});
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(w.job().fileCount(), 2);
    OverviewView* view = openOverview(f);
    QVERIFY(view);
    const OverviewModel& m = *view->overviewModel();
    const auto thumbnailShown = [&](int row) {
        const QImage image = m.indexOfJobRow(row).data(Qt::DecorationRole).value<QImage>();
        return !image.isNull() && image != view->thumbnails()->placeholder();
    };
    QTRY_VERIFY(thumbnailShown(0) && thumbnailShown(1));

    // White pixels within the blue quadrant of a cell's thumbnail.
    const auto whiteInBlue = [&](int row) {
        const QImage shot = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(m.indexOfJobRow(row)) & shot.rect();
        QRect blue;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (test::nearColour(shot.pixelColor(x, y), Qt::blue))
                    blue |= QRect(x, y, 1, 1);
        int white = 0;
        for (int y = blue.top(); y <= blue.bottom(); ++y)
            for (int x = blue.left(); x <= blue.right(); ++x)
                if (test::nearColour(shot.pixelColor(x, y), Qt::white, 24))
                    ++white;
        return blue.width() > 20 ? white : -1;
    };
    const int clipRow = w.job().file(0).endsWith(QLatin1String(".mp4")) ? 0 : 1;
    QVERIFY(whiteInBlue(clipRow) > 10);
    QCOMPARE(whiteInBlue(1 - clipRow), 0);
}

void TestOverview::followingTheJobEndsAsAFreshGroupingWould() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JobModel job;
    fillJob(job, dir, 40);
    OverviewModel m(job, nullptr);
    m.setActive(true);
    // Every signal the model gives must match what it holds before and
    // after it.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    const auto rowsOf = [](const OverviewModel& model) {
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex i = model.index(r);
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(i.data(Qt::DisplayRole).toString(), i.data(Qt::ToolTipRole).toString())
                        .arg(i.data(OverviewModel::JobRowRole).toInt())
                        .arg(i.data(OverviewModel::CountRole).toInt())
                        .arg(i.data(OverviewModel::CollapsedRole).toBool());
        }
        return rows;
    };
    const auto fresh = [&] {
        OverviewModel model(job, nullptr);
        model.setActive(true);
        for (int section = 0; section < m.sectionCount(); ++section)
            model.setCollapsed(section, m.isCollapsed(section));
        return rowsOf(model);
    };
    const QList<std::pair<const char*, std::function<void()>>> steps{
        {"one file assigned", [&] { job.setAssignment(5, "/c/"); }},
        {"a batch assigned",
         [&] {
             m.beginBatch();
             for (int i : {1, 8, 20, 39})
                 job.setAssignment(i, "/a/");
             m.endBatch();
         }},
        {"a section for a folder no destination has", [&] { job.setAssignment(7, "/else/"); }},
        {"its last file leaves it", [&] { job.setAssignment(7, ""); }},
        {"files leave the job",
         [&] {
             job.removeFiles({0, 6, 8, 30});
         }},
        {"files join it",
         [&] {
             job.appendFilesUnique({dir.filePath("new1.jpg"), dir.filePath("new2.jpg")});
         }},
        {"the job reordered",
         [&] {
             QList<int> order;
             for (int i = job.fileCount() - 1; i >= 0; --i)
                 order << i;
             job.reorder(order);
         }},
        {"a section folded", [&] { m.setCollapsed(0, true); }},
        {"a file assigned into the folded section", [&] { job.setAssignment(2, "/a/"); }},
        {"the section unfolded", [&] { m.setCollapsed(0, false); }},
        {"a destination renamed",
         [&] {
             job.setDestinations({"Apricot", "Cherry"}, {"/a/", "/c/"});
         }},
    };
    for (const auto& [name, step] : steps) {
        step();
        const QStringList expected = fresh();
        QVERIFY2(rowsOf(m) == expected, name);
    }
    QCOMPARE(resets.count(), 0);
}

QTEST_MAIN(TestOverview)
#include "tst_Overview.moc"
