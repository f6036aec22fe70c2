// The compare view and the burst survey on a job with a burst whose frames
// another camera's picture interrupts: the reference pinned while the
// candidate moves (through the burst first); the keys assigning the pane
// that has them and moving the candidate on; the candidate made the
// reference; "keep this, trash the rest" leaving a decision alone, and
// taken back whole by one undo, as a single assignment is; the survey's
// grid and frame for bursts of 2, 5 and 12; a picture in no burst; and a
// file that leaves the job while shown.

#include "app/BurstTracker.h"
#include "app/CommandGuard.h"
#include "app/ComparisonPane.h"
#include "app/ComparisonView.h"
#include "app/JobOrdering.h"
#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "core/JobModel.h"
#include "support/ExifFixtures.h"
#include "support/JpegFixtures.h"
#include "support/RecordingStatusSink.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velkar;
using namespace velkar::test;

namespace {

QByteArray photo(const QByteArray& camera, const QByteArray& dateTime, const QByteArray& subSec) {
    static const QByteArray jpeg = encodeJpeg(96, 64, 80);
    ExifBuilder b;
    b.camera("Velkar", camera).taken(dateTime, subSec);
    return jpegWithExif(jpeg, b.tiff());
}

// The pieces the window has, around one view.
struct Window {
    JobModel job;
    ShootingInfoCache infos;
    CommandGuard guard;
    RecordingStatusSink status;
    JobOrdering ordering{job, infos, guard, status, [] {}};
    BurstTracker bursts{job, infos, ordering};
    ComparisonView view{job, bursts, infos, status, [this] { return guard.admit(); }};

    explicit Window(const QStringList& files) {
        job.setDestinations(
            {Destination(QStringLiteral("keep"), QStringLiteral("/sorted/keep/"), QLatin1Char('k')),
             Destination(QStringLiteral("maybe"), QStringLiteral("/sorted/maybe/"))});
        job.setFiles(files, QStringList(files.size(), QString()), 0);
        // The job's current file follows the keys, as the window has it.
        QObject::connect(&view, &ComparisonView::rowWithKeysChanged, &view,
                         [this](int row) { job.setCurrentIndex(row); });
        view.resize(1600, 900);
        view.show();
    }
    bool burstsFound(int row) {
        bursts.readJob();
        return QTest::qWaitFor([&] { return bursts.placeOf(row).inBurst(); });
    }
    int destination(const char* name) const {
        for (int k = 0; k < job.destinationCount(); ++k) {
            if (job.destination(k).name == QLatin1String(name))
                return k;
        }
        return -1;
    }
    QString folder(const char* name) const { return job.destination(destination(name)).folder; }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&view, Qt::Key(key), modifiers);
    }
    void letter(char c) { QTest::keyClick(&view, c); }
};

} // namespace

class tst_ComparisonView : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Rows 0, 2, 3, 4: camera A half a second apart, a burst; row 1:
    // camera B amid them; row 5: camera A five minutes later.
    QStringList m_files;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    void initTestCase();
    void cleanup();
    void referenceStaysWhileTheCandidateMoves();
    void keysAssignThePaneWithThemAndMoveTheCandidateOn();
    void promotedCandidateBecomesTheReference();
    void keepThisTrashTheRestAndTakeItBack();
    void keepTheReferenceInCompare();
    void surveyGridAndFrame_data();
    void surveyGridAndFrame();
    void pictureInNoBurstHasNoSurvey();
    void fileLeavingTheJobClosesTheView();
    void everyKindShowsInBothViews();
    void eachPaneShowsItsOwnInformation();
    void movingTheCandidateKeepsTheZoom();
};

void tst_ComparisonView::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_files = {
        write("a1.jpg", photo("A", "2024:05:03 10:00:00", "00")),
        write("b1.jpg", photo("B", "2024:05:03 10:00:00", "70")),
        write("a2.jpg", photo("A", "2024:05:03 10:00:00", "50")),
        write("a3.jpg", photo("A", "2024:05:03 10:00:01", "00")),
        write("a4.jpg", photo("A", "2024:05:03 10:00:01", "50")),
        write("a5.jpg", photo("A", "2024:05:03 10:05:00", "00")),
    };
    QVERIFY(!m_files.contains(QString()));
}

void tst_ComparisonView::cleanup() {
    QTRY_COMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ComparisonView::referenceStaysWhileTheCandidateMoves() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QSignalSpy keys(&w.view, &ComparisonView::rowWithKeysChanged);
    QVERIFY(w.view.compare(0));
    QCOMPARE(w.view.panes().size(), 2);
    // The burst first (rows 2, 3, 4), then the rest of the job.
    QList<int> seen{w.view.candidateRow()};
    for (int i = 0; i < 5; ++i) {
        w.key(Qt::Key_PageDown);
        seen.append(w.view.candidateRow());
        QCOMPARE(w.view.referenceRow(), 0);
        QCOMPARE(w.view.panes().at(0)->area()->pictureFileName(), m_files.at(0));
        QCOMPARE(w.view.panes().at(1)->area()->pictureFileName(),
                 m_files.at(w.view.candidateRow()));
    }
    QCOMPARE(seen, (QList<int>{2, 3, 4, 1, 5, 5}));
    w.key(Qt::Key_PageUp);
    QCOMPARE(w.view.candidateRow(), 1);
    // The keys went with the candidate, and the job's current file with them.
    QCOMPARE(keys.last().at(0).toInt(), 1);
    QCOMPARE(w.job.currentIndex(), 1);
    QVERIFY(w.view.panes().at(1)->hasKeys());
    QVERIFY(!w.view.panes().at(0)->hasKeys());
    QVERIFY(w.view.panes().at(0)->caption().contains(QStringLiteral("a1.jpg")));
    QVERIFY(w.view.panes().at(1)->caption().contains(QStringLiteral("b1.jpg")));
    // A click on a picture gives it the keys.
    QTest::mouseClick(w.view.panes().at(0)->area()->viewport(), Qt::LeftButton);
    QVERIFY(w.view.keysOnReference());
    QCOMPARE(w.job.currentIndex(), 0);
    QTest::mouseClick(w.view.panes().at(1)->area()->viewport(), Qt::LeftButton);
    QVERIFY(!w.view.keysOnReference());
    QCOMPARE(w.job.currentIndex(), 1);
}

void tst_ComparisonView::keysAssignThePaneWithThemAndMoveTheCandidateOn() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(w.view.compare(0));
    // A destination's key, then the first letter of another's name.
    w.letter('k');
    QCOMPARE(w.job.assignment(2), w.folder("keep"));
    QCOMPARE(w.view.candidateRow(), 3);
    w.letter('m');
    QCOMPARE(w.job.assignment(3), w.folder("maybe"));
    QCOMPARE(w.view.candidateRow(), 4);
    QVERIFY(w.view.panes().at(1)->area()->confirmation().isEmpty() == false);

    // Tab: the keys on the reference, which Delete trashes and which stays.
    w.key(Qt::Key_Tab);
    QVERIFY(w.view.keysOnReference());
    QCOMPARE(w.job.currentIndex(), 0);
    w.key(Qt::Key_Delete);
    QVERIFY(isTrashAssignment(w.job.assignment(0)));
    QCOMPARE(w.view.referenceRow(), 0);
    QCOMPARE(w.view.candidateRow(), 4);
    QVERIFY(w.view.panes().at(0)->caption().contains(QStringLiteral("ゴミ箱")));

    // Right: back to the candidate. Backspace takes its assignment back and
    // moves on; Enter repeats the destination of the file before it.
    w.key(Qt::Key_Right);
    QVERIFY(!w.view.keysOnReference());
    w.job.setAssignment(4, w.folder("keep"));
    w.key(Qt::Key_Backspace);
    QVERIFY(!w.job.isAssigned(4));
    QCOMPARE(w.view.candidateRow(), 1);
    w.key(Qt::Key_Return);
    QVERIFY(isTrashAssignment(w.job.assignment(1))); // as row 0
    QCOMPARE(w.view.candidateRow(), 5);

    // On the last candidate, a key assigns and the candidate stays.
    w.letter('k');
    QCOMPARE(w.job.assignment(5), w.folder("keep"));
    QCOMPARE(w.view.candidateRow(), 5);

    // While the window is busy, nothing is assigned.
    {
        const CommandGuard::Hold busy = w.guard.hold();
        w.key(Qt::Key_Delete);
        QCOMPARE(w.job.assignment(5), w.folder("keep"));
    }
}

void tst_ComparisonView::promotedCandidateBecomesTheReference() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(w.view.compare(0));
    w.key(Qt::Key_PageDown); // row 3
    w.view.promoteCandidate();
    QCOMPARE(w.view.referenceRow(), 3);
    QCOMPARE(w.view.panes().at(0)->area()->pictureFileName(), m_files.at(3));
    // The next picture of the new reference's burst.
    QCOMPARE(w.view.candidateRow(), 4);
    QVERIFY(!w.view.keysOnReference());
}

void tst_ComparisonView::keepThisTrashTheRestAndTakeItBack() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    // Decisions made before: row 3 kept, row 4 trashed.
    w.job.setAssignment(3, w.folder("keep"));
    w.job.setAssignment(4, trashAssignment());
    QVERIFY(w.view.survey(2));
    QCOMPARE(w.view.surveyRows(), (QList<int>{0, 2, 3, 4}));
    QCOMPARE(w.view.framedRow(), 2);

    QVERIFY(w.view.keepOnlyOne());
    QVERIFY(isTrashAssignment(w.job.assignment(0)));
    QVERIFY(!w.job.isAssigned(2));                   // the one kept
    QCOMPARE(w.job.assignment(3), w.folder("keep")); // a decision stays
    QVERIFY(isTrashAssignment(w.job.assignment(4))); // as it was
    QVERIFY(!w.job.isAssigned(1));                   // not in the burst
    QVERIFY(!w.job.isAssigned(5));

    // One Ctrl+Z takes it all back.
    w.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.job.isAssigned(0));
    QCOMPARE(w.job.assignment(3), w.folder("keep"));
    QVERIFY(isTrashAssignment(w.job.assignment(4)));

    // A single assignment moves the frame on; its undo brings it back.
    w.letter('k');
    QCOMPARE(w.job.assignment(2), w.folder("keep"));
    QCOMPARE(w.view.framedRow(), 3);
    w.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.job.isAssigned(2));
    QCOMPARE(w.view.framedRow(), 2);
    QCOMPARE(w.job.currentIndex(), 2);
    QVERIFY(!w.view.canUndo());
}

void tst_ComparisonView::keepTheReferenceInCompare() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(w.view.compare(2));
    QVERIFY(w.view.keepOnlyOne());
    for (int row : {0, 3, 4})
        QVERIFY(isTrashAssignment(w.job.assignment(row)));
    QVERIFY(!w.job.isAssigned(2));
    // The burst is decided: the candidate goes on past it.
    QCOMPARE(w.view.candidateRow(), 1);
    QVERIFY(w.view.undoLastChange());
    for (int row : {0, 3, 4})
        QVERIFY(!w.job.isAssigned(row));
}

void tst_ComparisonView::surveyGridAndFrame_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("framedAfter");

    // A 1600x900 view: the pictures (3:2) as large as the width allows.
    QTest::newRow("2") << 2 << QSize(2, 1) << QList<int>{Qt::Key_Right, Qt::Key_Right} << 1;
    QTest::newRow("5") << 5 << QSize(3, 2) << QList<int>{Qt::Key_Right, Qt::Key_Down} << 4;
    QTest::newRow("5, down to the short row's end")
        << 5 << QSize(3, 2) << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 4;
    QTest::newRow("12") << 12 << QSize(4, 3)
                        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up} << 3;
}

void tst_ComparisonView::surveyGridAndFrame() {
    QFETCH(int, frames);
    QFETCH(QSize, grid);
    QFETCH(QList<int>, keys);
    QFETCH(int, framedAfter);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < frames; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        const QByteArray subSec = QByteArray::number(i * 3 % 10);
        QVERIFY(writeFile(
            path, photo("C", "2024:05:03 10:00:" + QByteArray::number(10 + i / 3), subSec)));
        files.append(path);
    }
    Window w(files);
    QVERIFY(w.burstsFound(0));
    QTRY_COMPARE(w.bursts.placeOf(0).size, frames);
    QVERIFY(w.view.survey(0));
    QCOMPARE(w.view.panes().size(), frames);
    QCOMPARE(w.view.gridSize(), grid);
    for (ComparisonPane* pane : w.view.panes())
        QVERIFY(pane->isVisible());
    // Each pane shows its own frame, in the burst's order.
    for (int i = 0; i < frames; ++i)
        QCOMPARE(w.view.panes().at(i)->area()->pictureFileName(),
                 files.at(w.view.surveyRows().at(i)));
    for (int key : keys)
        w.key(key);
    QCOMPARE(w.view.framedRow(), w.view.surveyRows().at(framedAfter));
    QCOMPARE(w.job.currentIndex(), w.view.framedRow());
    for (int i = 0; i < frames; ++i)
        QCOMPARE(w.view.panes().at(i)->hasKeys(), i == framedAfter);
}

void tst_ComparisonView::pictureInNoBurstHasNoSurvey() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(!w.view.survey(5));
    QCOMPARE(w.view.mode(), ComparisonView::Mode::None);
    QVERIFY(!w.status.messages.isEmpty());
    QVERIFY(!w.view.keepOnlyOne());
}

void tst_ComparisonView::fileLeavingTheJobClosesTheView() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(w.view.compare(0));
    QSignalSpy closing(&w.view, &ComparisonView::closeRequested);
    // Another file leaves: the view stays on its pictures, at their new rows.
    QStringList fewer = m_files;
    fewer.removeAt(1);
    w.job.setFiles(fewer, QStringList(fewer.size(), QString()), 0);
    QCOMPARE(closing.size(), 0);
    QCOMPARE(w.view.referenceRow(), 0);
    QCOMPARE(w.view.candidateRow(), 1); // a2, now at row 1
    // The reference leaves: the view asks to close.
    fewer.removeAt(0);
    w.job.setFiles(fewer, QStringList(fewer.size(), QString()), 0);
    QTRY_COMPARE(closing.size(), 1);
}

void tst_ComparisonView::everyKindShowsInBothViews() {
    // One burst of four kinds, a tenth of a second apart.
    const auto tiff = [](const char* subSec) {
        ExifBuilder b;
        b.camera("Velkar", "K").taken("2024:05:03 11:00:00", subSec);
        return b.tiff();
    };
    const QImage picture = quadrants(48, 32);
    QTemporaryDir dir;
    const auto at = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        return writeFile(path, bytes) ? path : QString();
    };
    const QStringList files{
        at("k1.jpg", jpegWithExif(encodeJpeg(48, 32, 80), tiff("1"))),
        at("k2.png", pngWithChunk(qtEncoded(picture, "png"), pngChunk("eXIf", tiff("2")), false)),
        at("k3.heic", heifWithExif(picture, heif_compression_HEVC, tiff("3"))),
        at("k4.webp", webpWithExif(qtEncoded(picture, "webp"), picture.size(), tiff("4"))),
    };
    QVERIFY(!files.contains(QString()));
    Window w(files);
    QVERIFY(w.burstsFound(0));
    QTRY_COMPARE(w.bursts.placeOf(0).size, 4);

    QVERIFY(w.view.compare(0));
    for (int step = 0; step < 3; ++step) {
        for (ComparisonPane* pane : w.view.panes()) {
            QTRY_VERIFY(!pane->area()->isDecoding());
            QVERIFY2(!pane->area()->picture().image().isNull(),
                     qPrintable(pane->area()->pictureFileName()));
        }
        w.key(Qt::Key_PageDown);
    }
    QCOMPARE(w.view.candidateRow(), 3);

    w.view.leave();
    QVERIFY(w.view.survey(2));
    QCOMPARE(w.view.panes().size(), 4);
    for (ComparisonPane* pane : w.view.panes()) {
        QTRY_VERIFY(!pane->area()->isDecoding());
        QVERIFY2(!pane->area()->picture().image().isNull(),
                 qPrintable(pane->area()->pictureFileName()));
    }
}

void tst_ComparisonView::eachPaneShowsItsOwnInformation() {
    Window w(m_files);
    QVERIFY(w.burstsFound(0));
    QVERIFY(w.view.compare(0));
    const auto shows = [&](int pane, const QString& name) {
        const QList<ShootingInfoRow> rows = w.view.panes().at(pane)->area()->shootingInfo();
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const ShootingInfoRow& r) { return r.value.contains(name); });
    };
    QVERIFY(w.view.panes().at(0)->area()->shootingInfo().isEmpty());
    w.view.setShootingInfoShown(true);
    QTRY_VERIFY(shows(0, QStringLiteral("a1.jpg")) && shows(1, QStringLiteral("a2.jpg")));
    // It moves with the candidate.
    w.key(Qt::Key_PageDown);
    QTRY_VERIFY(shows(1, QStringLiteral("a3.jpg")));
    QVERIFY(shows(0, QStringLiteral("a1.jpg")));
    w.view.setShootingInfoShown(false);
    QVERIFY(w.view.panes().at(0)->area()->shootingInfo().isEmpty());
    QVERIFY(w.view.panes().at(1)->area()->shootingInfo().isEmpty());
}

void tst_ComparisonView::movingTheCandidateKeepsTheZoom() {
    // Camera-sized enough that 100 % shows a part of each picture.
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("big%1.jpg").arg(i));
        QVERIFY(writeFile(path, encodeJpeg(1600, 1200, 85)));
        files.append(path);
    }
    Window w(files);
    w.view.resize(900, 500);
    QVERIFY(w.view.compare(0));
    const auto settled = [&] {
        for (ComparisonPane* pane : w.view.panes()) {
            if (pane->area()->isDecoding() || pane->area()->isFetchingRegion())
                return false;
        }
        return true;
    };
    QTRY_VERIFY(settled());
    w.view.toggleActualPixels();
    QTRY_VERIFY(settled());
    for (int step = 0; step < 2; ++step) {
        for (ComparisonPane* pane : w.view.panes()) {
            QCOMPARE(pane->area()->zoom(), 100);
            // Only the part the pane shows is decoded.
            QVERIFY(pane->area()->picture().region().isValid());
            QVERIFY(pane->area()->picture().shows(pane->area()->shownRegion()));
        }
        w.key(Qt::Key_PageDown);
        QTRY_VERIFY(settled());
    }
    QCOMPARE(w.view.candidateRow(), 2);
}

QTEST_MAIN(tst_ComparisonView)
#include "tst_ComparisonView.moc"
