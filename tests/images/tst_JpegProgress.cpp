/*
 * Checks JpegProgress using a hand-driven clock and a callback that records each (stage, percent)
 * pair. A run is start(), then monitor() calls, then end(ok). start() yields Starting 0, and end()
 * yields Ending 100 on success or Ending 0 on failure. In between, Running is sent only once 500
 * ms have passed since the first monitor() call or the last report, and only for a percentage
 * different from the last one sent. Table rows check the static percentDone() on its own.
 */
#include "images/JpegProgress.h"
#include "support/ManualClock.h"

#include <QTest>
#include <stdexcept>

using namespace velkar;

namespace {

// One recorded callback call; the defaulted equality lets QCOMPARE compare whole lists of them.
struct Report {
    ProgressStage stage;
    int percent;
    bool operator==(const Report&) const = default;
};

// QTest calls this overload to print a Report when a comparison fails: the stage's underlying
// number, a colon, then the percent.
char* toString(const Report& r) {
    return QTest::toString(QByteArray::number(int(r.stage)) + ':' + QByteArray::number(r.percent));
}

} // namespace

class TestJpegProgress : public QObject {
    Q_OBJECT
private slots:
    void quickDecodingReportsNoPercentage();
    void runningReportsAtMostEveryHalfSecond();
    void unchangedPercentageIsNotReported();
    void failedDecodingEndsWithZero();
    void throwingReportIsRaisedAtTheEnd();
    void percentDone_data();
    void percentDone();
};

void TestJpegProgress::quickDecodingReportsNoPercentage() {
    test::ManualClock clock;
    QList<Report> reports;
    JpegProgress progress(clock, [&](ProgressStage s, int p) { reports.append({s, p}); });
    progress.start();
    for (int i = 0; i <= 100; ++i) {
        progress.monitor(i, 100, 0, 1);
        // The whole loop stays short of the 500 ms a Running report waits for, so only Starting
        // and Ending appear.
        clock.advance(4); // 400 ms in all
    }
    progress.end(true);
    QCOMPARE(reports, (QList<Report>{{ProgressStage::Starting, 0}, {ProgressStage::Ending, 100}}));
}

void TestJpegProgress::runningReportsAtMostEveryHalfSecond() {
    test::ManualClock clock;
    clock.advance(10000);
    QList<Report> reports;
    JpegProgress progress(clock, [&](ProgressStage s, int p) { reports.append({s, p}); });
    progress.start();
    progress.monitor(10, 100, 0, 1); // first call: notes the time only
    clock.advance(499);
    progress.monitor(20, 100, 0, 1); // too early
    clock.advance(1);
    progress.monitor(30, 100, 0, 1); // 500 ms after the first call
    clock.advance(499);
    progress.monitor(40, 100, 0, 1); // measured from the last report
    // The earlier 499 ms step fell short; 600 more makes 1099 ms since the report at 30, so 50
    // goes out.
    clock.advance(600);
    progress.monitor(50, 100, 0, 1);
    progress.end(true);
    QCOMPARE(reports, (QList<Report>{{ProgressStage::Starting, 0},
                                     {ProgressStage::Running, 30},
                                     {ProgressStage::Running, 50},
                                     {ProgressStage::Ending, 100}}));

    // A new decoding starts afresh: its first call notes the time again.
    reports.clear();
    // start() resets the timing, so this monitor() only notes the time, and a run shorter than the
    // interval ends with no Running entry.
    progress.start();
    progress.monitor(90, 100, 0, 1);
    progress.end(true);
    QCOMPARE(reports, (QList<Report>{{ProgressStage::Starting, 0}, {ProgressStage::Ending, 100}}));
}

void TestJpegProgress::unchangedPercentageIsNotReported() {
    test::ManualClock clock;
    QList<Report> reports;
    JpegProgress progress(clock, [&](ProgressStage s, int p) { reports.append({s, p}); });
    progress.start();
    progress.monitor(0, 100, 0, 1);
    clock.advance(1000);
    progress.monitor(0, 100, 0, 1); // 0 equals the starting value
    clock.advance(1000);
    progress.monitor(1, 300, 0, 1); // 0.33% is still 0
    clock.advance(1000);
    progress.monitor(3, 100, 0, 1);
    clock.advance(1000);
    progress.monitor(3, 100, 0, 1);
    // No end() is called here, so no Ending entry appears; the second 3 is dropped as a repeat.
    QCOMPARE(reports, (QList<Report>{{ProgressStage::Starting, 0}, {ProgressStage::Running, 3}}));
}

void TestJpegProgress::failedDecodingEndsWithZero() {
    test::ManualClock clock;
    QList<Report> reports;
    JpegProgress progress(clock, [&](ProgressStage s, int p) { reports.append({s, p}); });
    progress.start();
    progress.end(false);
    QCOMPARE(reports, (QList<Report>{{ProgressStage::Starting, 0}, {ProgressStage::Ending, 0}}));
}

void TestJpegProgress::throwingReportIsRaisedAtTheEnd() {
    test::ManualClock clock;
    QList<Report> reports;
    JpegProgress progress(clock, [&](ProgressStage s, int p) {
        reports.append({s, p});
        if (s == ProgressStage::Running)
            throw std::runtime_error("status bar gone");
    });
    progress.start();
    progress.monitor(0, 100, 0, 1);
    clock.advance(500);
    progress.monitor(50, 100, 0, 1); // throws inside; must not leave monitor()
    clock.advance(500);
    progress.monitor(70, 100, 0, 1);
    // end() still sends Ending 100 to the callback before rethrowing the exception kept from the
    // Running report.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, progress.end(true));
    QCOMPARE(reports.last(), (Report{ProgressStage::Ending, 100}));
}

void TestJpegProgress::percentDone_data() {
    QTest::addColumn<long>("counter");
    QTest::addColumn<long>("limit");
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("half of one pass") << 50L << 100L << 0 << 1 << 50;
    QTest::newRow("whole part only") << 2L << 3L << 0 << 1 << 66;
    // Passes count as whole units: 1 completed plus 50/100 of the next, over 2 passes, is 1.5/2,
    // so 75.
    QTest::newRow("second of two passes") << 50L << 100L << 1 << 2 << 75;
    // (2 + 0.99) / 3 is 99.67, which is cut down to 99 rather than rounded, as 2/3 gives 66 above.
    QTest::newRow("three passes") << 99L << 100L << 2 << 3 << 99;
    QTest::newRow("done") << 100L << 100L << 0 << 1 << 100;
    // A zero limit or a zero total of passes must give 0.
    QTest::newRow("no limit yet") << 0L << 0L << 0 << 1 << 0;
    QTest::newRow("no passes") << 5L << 10L << 0 << 0 << 0;
}

void TestJpegProgress::percentDone() {
    QFETCH(long, counter);
    QFETCH(long, limit);
    QFETCH(int, completed);
    QFETCH(int, total);
    QFETCH(int, percent);
    QCOMPARE(JpegProgress::percentDone(counter, limit, completed, total), percent);
}

QTEST_GUILESS_MAIN(TestJpegProgress)
#include "tst_JpegProgress.moc"
