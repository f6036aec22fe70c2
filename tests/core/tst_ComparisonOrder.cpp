// The order a compare candidate steps through, the frames of a long burst
// the survey shows, and the survey's grid.

#include "core/ComparisonOrder.h"

#include <QTest>

using namespace velkar;

using Rows = QList<int>;

// Data-driven tests of the three functions from ComparisonOrder.h; each _data slot lists rows and
// the slot of the same name checks them one at a time.
class tst_ComparisonOrder : public QObject {
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
    void longBurstShowsFramesAroundTheCurrent_data();
    void longBurstShowsFramesAroundTheCurrent();
    void gridUsesTheWidth_data();
    void gridUsesTheWidth();
};

// Rows give the job's file count, the reference row, its burst in time order (empty when it has
// none), the rows to step through without the reference, and start, the index into those rows
// where stepping begins. With 5 files and reference 2, rows are 0, 1, 3, 4 and start 2 picks row
// 3, the file after it.
void tst_ComparisonOrder::candidates_data() {
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<int>("reference");
    QTest::addColumn<Rows>("burst");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("start");

    QTest::newRow("no burst: the job's order, from the next")
        << 5 << 2 << Rows{} << Rows{0, 1, 3, 4} << 2;
    QTest::newRow("reference last: the one before") << 3 << 2 << Rows{} << Rows{0, 1} << 1;
    QTest::newRow("reference first") << 3 << 0 << Rows{} << Rows{1, 2} << 0;
    // Frames 1, 3 and 5 of one camera with another's between them: the
    // burst runs together where its first frame stands.
    QTest::newRow("burst interleaved with another camera")
        << 7 << 1 << Rows{1, 3, 5} << Rows{0, 3, 5, 2, 4, 6} << 1;
    // Reference 3 is second in burst 1, 3, 5: the burst still stands where frame 1 did, and start
    // 2 picks frame 5, the next in the burst.
    QTest::newRow("reference in the middle of its burst")
        << 7 << 3 << Rows{1, 3, 5} << Rows{0, 1, 5, 2, 4, 6} << 2;
    // The burst's order is by time, which may differ from the job's.
    QTest::newRow("burst in its own order") << 5 << 4 << Rows{4, 1, 2} << Rows{0, 1, 2, 3} << 1;
    // With no other file there is nothing to step to, so start is -1.
    QTest::newRow("only the reference") << 1 << 0 << Rows{} << Rows{} << -1;
}

void tst_ComparisonOrder::candidates() {
    QFETCH(int, fileCount);
    QFETCH(int, reference);
    QFETCH(Rows, burst);
    QFETCH(Rows, rows);
    QFETCH(int, start);
    const CandidateOrder order = candidateOrder(fileCount, reference, burst);
    QCOMPARE(order.rows, rows);
    QCOMPARE(order.start, start);
}

// Up to twelve frames show whole; a longer burst shows twelve, shifted to keep the current one in:
// position 15 of 30 shows 9 to 20, position 29 shows 18 to 29.
void tst_ComparisonOrder::longBurstShowsFramesAroundTheCurrent_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    QTest::newRow("short burst whole") << 5 << 4 << 0 << 5;
    QTest::newRow("twelve whole") << 12 << 11 << 0 << 12;
    QTest::newRow("long, near the start") << 30 << 2 << 0 << 12;
    QTest::newRow("long, in the middle") << 30 << 15 << 9 << 12;
    QTest::newRow("long, at the end") << 30 << 29 << 18 << 12;
}

void tst_ComparisonOrder::longBurstShowsFramesAroundTheCurrent() {
    QFETCH(int, size);
    QFETCH(int, position);
    QFETCH(int, first);
    QFETCH(int, count);
    QList<int> burst;
    // Frame values 100 + i differ from their positions, so first() and contains() check values
    // taken from the burst, not indices.
    for (int i = 0; i < size; ++i)
        burst.append(100 + i);
    const QList<int> shown = surveyedFrames(burst, position);
    QCOMPARE(shown.size(), count);
    QCOMPARE(shown.first(), 100 + first);
    QVERIFY(shown.contains(100 + position));
}

// Rows give the picture count, the area, the width-to-height ratio and the expected columns by
// rows; twelve portrait pictures in a wide window go six by two, twelve landscape ones four by
// three.
void tst_ComparisonOrder::gridUsesTheWidth_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<QSize>("grid");

    QTest::newRow("2 landscape, wide window") << 2 << QSize(1600, 900) << 1.5 << QSize(2, 1);
    QTest::newRow("5 landscape, wide window") << 5 << QSize(1600, 900) << 1.5 << QSize(3, 2);
    QTest::newRow("12 landscape, wide window") << 12 << QSize(1600, 900) << 1.5 << QSize(4, 3);
    QTest::newRow("12 portrait, wide window") << 12 << QSize(1600, 900) << 0.75 << QSize(6, 2);
    QTest::newRow("2 landscape, tall window") << 2 << QSize(600, 900) << 1.5 << QSize(1, 2);
    QTest::newRow("1") << 1 << QSize(1600, 900) << 1.5 << QSize(1, 1);
}

void tst_ComparisonOrder::gridUsesTheWidth() {
    QFETCH(int, count);
    QFETCH(QSize, area);
    QFETCH(double, aspect);
    QFETCH(QSize, grid);
    const QSize found = surveyGrid(count, area, aspect);
    QCOMPARE(found, grid);
    // Every picture needs a cell; 5 pictures in 3 by 2 leave one empty.
    QVERIFY(found.width() * found.height() >= count);
}

QTEST_GUILESS_MAIN(tst_ComparisonOrder)
#include "tst_ComparisonOrder.moc"
