// The orders a job can be put in, the gather serials the order as gathered
// restores, the order's key in the settings file, and the time correction
// as the user types it.

#include "core/JobModel.h"
#include "core/JobOrder.h"
#include "core/TimeShift.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace velkar;

using Times = QHash<QString, qint64>;
// Lets the order be a column in data-driven tests.
Q_DECLARE_METATYPE(JobOrder)

namespace {

// Maps a list of entry positions back to file paths, so a computed order can be compared as names.
QStringList filesIn(const QList<JobEntry>& entries, const QList<int>& order) {
    QStringList files;
    for (int i : order)
        files.append(entries.at(i).file);
    return files;
}

// Builds entries that have only their file set.
QList<JobEntry> entriesOf(const QStringList& files) {
    QList<JobEntry> entries;
    for (const QString& f : files)
        entries.append(JobEntry{f});
    return entries;
}

} // namespace

class tst_JobOrder : public QObject {
    Q_OBJECT

private slots:
    void sortsEachOrder_data();
    void sortsEachOrder();
    void gatheredOrderSurvivesOtherOrders();
    void orderKeyInTheSettingsFile();
    void parsesTimeShifts_data();
    void parsesTimeShifts();
    void writesTimeShifts();
};

void tst_JobOrder::sortsEachOrder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<JobOrder>("order");
    QTest::addColumn<Times>("times");
    QTest::addColumn<QStringList>("expected");

    const QStringList scrambled{"/p/IMG_10.JPG", "/p/b/IMG_1.jpg", "/p/img_2.heic", "/p/IMG_1.PNG",
                                "/o/z.jpg"};
    // Files directly in "/p/" come before those in "/p/b/", and "1" sorts before "2" and "2"
    // before "10". "IMG" and "img" are compared alike.
    QTest::newRow("by name: folders, then numbers as numbers, case ignored")
        << scrambled << JobOrder::Name << Times{}
        << QStringList{"/o/z.jpg", "/p/IMG_1.PNG", "/p/img_2.heic", "/p/IMG_10.JPG",
                       "/p/b/IMG_1.jpg"};
    // The 1000 entry comes first. IMG_1.PNG and IMG_10.JPG share 5000 and fall back to name order,
    // 1 before 10. z.jpg and b/IMG_1.jpg have no time, so they go last in name order.
    QTest::newRow("by time, equal times in name order, unknown times last by name")
        << scrambled << JobOrder::DateTaken
        << Times{{"/p/IMG_10.JPG", 5000}, {"/p/img_2.heic", 1000}, {"/p/IMG_1.PNG", 5000}}
        << QStringList{"/p/img_2.heic", "/p/IMG_1.PNG", "/p/IMG_10.JPG", "/o/z.jpg",
                       "/p/b/IMG_1.jpg"};
    // Times are in milliseconds. Frames 100 ms apart sort by those milliseconds: b at 100, then c
    // at 200, then a at 300.
    QTest::newRow("by time, a burst's milliseconds keep its frames apart")
        << QStringList{"/p/c.jpg", "/p/a.jpg", "/p/b.jpg"} << JobOrder::Modified
        << Times{{"/p/a.jpg", 1'000'300}, {"/p/b.jpg", 1'000'100}, {"/p/c.jpg", 1'000'200}}
        << QStringList{"/p/b.jpg", "/p/c.jpg", "/p/a.jpg"};
    // A negative time sorts before zero, and a large time sorts after both, as plain numbers.
    QTest::newRow("by time, before 1970 and far ahead")
        << QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"} << JobOrder::DateTaken
        << Times{{"/p/a.jpg", 4'102'444'800'000}, {"/p/b.jpg", -86'400'000}, {"/p/c.jpg", 0}}
        << QStringList{"/p/b.jpg", "/p/c.jpg", "/p/a.jpg"};
}

void tst_JobOrder::sortsEachOrder() {
    QFETCH(QStringList, files);
    QFETCH(JobOrder, order);
    QFETCH(Times, times);
    QFETCH(QStringList, expected);
    const QList<JobEntry> entries = entriesOf(files);
    // A file missing from the table has an unknown time, which is given as nullopt.
    const EntryTime time = [&](const JobEntry& e) -> std::optional<qint64> {
        const auto found = times.constFind(e.file);
        return found == times.constEnd() ? std::nullopt : std::optional<qint64>(*found);
    };
    QCOMPARE(filesIn(entries, sortedOrder(entries, order, time)), expected);
}

void tst_JobOrder::gatheredOrderSurvivesOtherOrders() {
    // Gathered c, a; then b added. Sorted by name and back: the gathers'
    // order, whatever the job went through between.
    JobModel job;
    // c.jpg, at position 0, is the current file.
    job.setEntries(entriesOf({"/p/c.jpg", "/p/a.jpg"}), 0);
    // The order is made with no time function, by name alone.
    job.reorder(sortedOrder(job.entries(), JobOrder::Name));
    QCOMPARE(job.files(), (QStringList{"/p/a.jpg", "/p/c.jpg"}));
    // After the sort c.jpg is at row 1 and is still the current file.
    QCOMPARE(job.currentFile(), QStringLiteral("/p/c.jpg"));
    job.appendFilesUnique({"/p/b.jpg"});
    // A run hands the job's own entries back, with a companion it could
    // not move put back after its picture as an entry of its own.
    QList<JobEntry> kept = job.entries();
    kept.insert(1, JobEntry{"/p/a.CR3"});
    job.setEntries(kept, 0);
    job.reorder(sortedOrder(job.entries(), JobOrder::Gathered));
    // b.jpg, appended after the first gathering, comes after both gathered files. The companion
    // inserted by hand stays directly after a.jpg.
    QCOMPARE(job.files(), (QStringList{"/p/c.jpg", "/p/a.jpg", "/p/a.CR3", "/p/b.jpg"}));
}

void tst_JobOrder::orderKeyInTheSettingsFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("velkar.INI"));
    // With no file, the order is Gathered.
    QCOMPARE(readJobOrder(ini), JobOrder::Gathered); // no file
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file uses CRLF line ends and has a second section with its own key.
        file.write("[Window]\r\nOrder=name\r\n[Other]\r\nKey=1\r\n");
    }
    QCOMPARE(readJobOrder(ini), JobOrder::Name); // letter case ignored
    // Writing changes only the order. The check below confirms the other section's key is still
    // there.
    writeJobOrder(ini, JobOrder::DateTaken);
    QCOMPARE(readJobOrder(ini), JobOrder::DateTaken);
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Key=1")); // the rest stays
    // An unknown key also gives Gathered.
    QCOMPARE(jobOrderFromKey(QStringLiteral("sideways")), JobOrder::Gathered);
}

// Text is hours, optionally followed by minutes and seconds, with an optional sign and surrounding
// blanks. For example "+1:02:03" is 3600+120+3 = 3723 and "2:30" is 7200+1800 = 9000. Minutes of
// 60 or more are refused, and so is a shift longer than a year.
void tst_JobOrder::parsesTimeShifts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("seconds");
    using S = std::optional<qint64>;
    QTest::newRow("hours, minutes, seconds") << "+1:02:03" << S(3723);
    QTest::newRow("negative") << "-0:00:30" << S(-30);
    QTest::newRow("no sign, blanks") << "  2:30 " << S(9000);
    QTest::newRow("hours alone") << "9" << S(32400);
    QTest::newRow("minutes past 59") << "1:60" << S();
    QTest::newRow("more than a year") << "9000:00:00" << S();
    QTest::newRow("words") << "an hour" << S();
    QTest::newRow("empty") << "" << S();
}

void tst_JobOrder::parsesTimeShifts() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, seconds);
    QCOMPARE(parseTimeShift(text), seconds);
}

void tst_JobOrder::writesTimeShifts() {
    QCOMPARE(timeShiftText(3723), QStringLiteral("+1:02:03"));
    QCOMPARE(timeShiftText(-30), QStringLiteral("-0:00:30"));
    // -90061 seconds is 25 hours, 1 minute and 1 second, so the round trip covers hours past 24.
    QCOMPARE(parseTimeShift(timeShiftText(-90061)), std::optional<qint64>(-90061));
}

QTEST_GUILESS_MAIN(tst_JobOrder)
#include "tst_JobOrder.moc"
