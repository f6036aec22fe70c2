// The sorting console's logic on the job model, without a window.

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "sorting/Navigation.h"

#include <QTest>

using namespace velkar;

namespace {

// Fills j with files /in/0.jpg... and four destinations, two of them with
// the same folder.
void fill(JobModel& j, int files, const QStringList& assignments = {}) {
    // Banana and Berry share /b/, so folder lookups have a duplicate to resolve. With the leading
    // entry that assignmentsSurviveDestinationChanges shows at index 0, these four destinations
    // are entries 1 to 4, and Cherry is entry 4.
    j.setDestinations({"Apple", "Banana", "Berry", "Cherry"}, {"/a/", "/b/", "/b/", "/c/"});
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("/in/%1.jpg").arg(i);
    // The current index starts at 0 when there are files and at -1 when there are none, which is
    // the state assignWithoutCurrentFile needs.
    j.setFiles(names, assignments, files > 0 ? 0 : -1);
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void assignAndAdvance();
    void assignWithoutCurrentFile();
    void previousDestination_data();
    void previousDestination();
    void findNextUnassigned_data();
    void findNextUnassigned();
    void findNextWithFolderIsExact();
    void lastAssigned_data();
    void lastAssigned();
    void separationIsStable_data();
    void separationIsStable();
    void prefix_data();
    void prefix();
    void assignmentsSurviveDestinationChanges();
};

void TestNavigation::assignAndAdvance() {
    JobModel j;
    fill(j, 2);
    MemoryStatusSink status;
    // Entry 4 is Cherry, so file 0 gets /c/ and the current index moves from 0 to 1. The position
    // panel then reads 2/2: the 1-based current file over the file count.
    AssignResult r = velkar::assignAndAdvance(j, 4, status);
    QVERIFY(r.assigned && r.advanced);
    QCOMPARE(j.assignment(0), QStringLiteral("/c/"));
    QCOMPARE(j.currentIndex(), 1);
    QCOMPARE(status.panelText(StatusSink::Panel::Position), QStringLiteral("2/2"));
    // Entry 0 has an empty folder, so file 1 stays unassigned. Because file 1 is the last file it
    // cannot advance, and the message panel reports that instead.
    r = velkar::assignAndAdvance(j, 0, status);
    QVERIFY(r.assigned && !r.advanced);
    QCOMPARE(j.assignment(1), QString());
    QCOMPARE(j.currentIndex(), 1);
    QCOMPARE(status.panelText(StatusSink::Panel::Message),
             QStringLiteral("最終ﾌｧｲﾙの指定が終わりました"));
}

void TestNavigation::assignWithoutCurrentFile() {
    JobModel j;
    fill(j, 0);
    MemoryStatusSink status;
    // With no files the current index is -1, so nothing is assigned even for a valid entry.
    const AssignResult r = velkar::assignAndAdvance(j, 1, status);
    QVERIFY(!r.assigned && !r.advanced);
    JobModel k;
    fill(k, 2);
    // Four destinations plus the leading and trailing entries give valid entries 0 to 5. Entries 9
    // and -1 are refused, and both assignments stay empty.
    QVERIFY(!velkar::assignAndAdvance(k, 9, status).assigned);
    QVERIFY(!velkar::assignAndAdvance(k, -1, status).assigned);
    QCOMPARE(k.assignments(), (QStringList{"", ""}));
}

void TestNavigation::previousDestination_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("expected");
    // File 0 holds previous and the current file is 1. /b/ is shared by Banana and Berry and
    // resolves to the first of them, entry 2, while a folder that no entry holds gives -1.
    QTest::newRow("assigned") << "/c/" << 4;
    QTest::newRow("shared folder gives the first") << "/b/" << 2;
    QTest::newRow("unassigned gives the cancel entry") << "" << 0;
    QTest::newRow("detached folder") << "/gone/" << -1;
}

void TestNavigation::previousDestination() {
    QFETCH(QString, previous);
    QFETCH(int, expected);
    JobModel j;
    fill(j, 3, {previous, "", ""});
    j.setCurrentIndex(1);
    QCOMPARE(velkar::previousDestination(j), expected);
    // The first file has no file before it, so the answer is -1 whatever file 0 holds.
    j.setCurrentIndex(0);
    QCOMPARE(velkar::previousDestination(j), -1);
}

void TestNavigation::findNextUnassigned_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    QTest::newRow("from the start") << 0 << 0;
    // Files 1 to 3 are assigned, so a search from 1 lands on 4. Starting at 5, past the last of
    // five files, it finds nothing and does not wrap round to file 0.
    QTest::newRow("skips assigned") << 1 << 4;
    QTest::newRow("never wraps") << 5 << -1;
}

void TestNavigation::findNextUnassigned() {
    QFETCH(int, start);
    QFETCH(int, expected);
    JobModel j;
    fill(j, 5, {"", "/a/", "/a/", "/a/", ""});
    MemoryStatusSink status;
    QCOMPARE(velkar::findNextUnassigned(j, start, status), expected);
    // The message panel is written only when the search fails; a found file leaves it empty.
    QCOMPARE(status.panelText(StatusSink::Panel::Message),
             expected < 0 ? QStringLiteral("全て指定終わりました") : QString());
}

void TestNavigation::findNextWithFolderIsExact() {
    JobModel j;
    // The search starts after the current file 0, so file 0's own /c/ is skipped and file 1's /C/
    // fails the case-sensitive match, giving 3. An empty folder finds the unassigned file 2, and
    // from file 3 nothing follows.
    fill(j, 4, {"/c/", "/C/", "", "/c/"});
    MemoryStatusSink status;
    QCOMPARE(findNextWithFolder(j, "/c/", status), 3);
    QCOMPARE(findNextWithFolder(j, "", status), 2);
    j.setCurrentIndex(3);
    QCOMPARE(findNextWithFolder(j, "/c/", status), -1);
    QCOMPARE(status.panelText(StatusSink::Panel::Message), QStringLiteral("見つかりませんでした"));
}

void TestNavigation::lastAssigned_data() {
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty list") << QStringList() << -1;
    QTest::newRow("last of several") << QStringList{"/a/", "", "/b/", ""} << 2;
    QTest::newRow("only the first") << QStringList{"/a/", "", ""} << 0;
    // Files with no assignment at all give 0, not -1; only an empty list gives -1.
    QTest::newRow("none") << QStringList{"", "", ""} << 0;
}

void TestNavigation::lastAssigned() {
    QFETCH(QStringList, assignments);
    QFETCH(int, expected);
    JobModel j;
    fill(j, int(assignments.size()), assignments);
    QCOMPARE(lastAssignedIndex(j), expected);
}

void TestNavigation::separationIsStable_data() {
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QList<int>>("order");
    // Assigned files move ahead of unassigned ones, and each group keeps its old order: {/a/, ,
    // /c/, } becomes files 0, 2, 1, 3.
    QTest::newRow("mixed") << QStringList{"/a/", "", "/c/", ""} << QList<int>{0, 2, 1, 3};
    QTest::newRow("all assigned") << QStringList{"/a/", "/b/"} << QList<int>{0, 1};
    QTest::newRow("none assigned") << QStringList{"", "", ""} << QList<int>{0, 1, 2};
    QTest::newRow("unassigned first") << QStringList{"", "", "/a/"} << QList<int>{2, 0, 1};
    QTest::newRow("empty") << QStringList() << QList<int>();
}

void TestNavigation::separationIsStable() {
    QFETCH(QStringList, assignments);
    QFETCH(QList<int>, order);
    JobModel j;
    fill(j, int(assignments.size()), assignments);
    const QStringList files = j.files();
    separateFiles(j);
    QCOMPARE(j.fileCount(), files.size());
    // order maps each new position to the old index, and the assignment must travel with its file.
    for (int k = 0; k < order.size(); ++k) {
        QCOMPARE(j.file(k), files.at(order.at(k)));
        QCOMPARE(j.assignment(k), assignments.at(order.at(k)));
    }
    // A second separation of an already separated list must change nothing.
    const QStringList once = j.files();
    separateFiles(j);
    QCOMPARE(j.files(), once);
}

void TestNavigation::prefix_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // From -1 the search begins at the first name. From a selection it begins after that selection
    // and wraps round, so b from 3 (Berry) comes back to Banana at 2. C finds cherry at 4,
    // ignoring letter case.
    QTest::newRow("no selection") << -1 << "b" << 2;
    QTest::newRow("next after the selection") << 2 << "b" << 3;
    QTest::newRow("wraps round") << 3 << "b" << 2;
    QTest::newRow("letter case ignored") << -1 << "C" << 4;
    QTest::newRow("no match") << -1 << "z" << -1;
}

void TestNavigation::prefix() {
    QFETCH(int, from);
    QFETCH(QString, text);
    QFETCH(int, expected);
    const QStringList names{"取り消し", "Apple", "Banana", "Berry", "cherry"};
    QCOMPARE(findDestinationByPrefix(names, from, text), expected);
}

void TestNavigation::assignmentsSurviveDestinationChanges() {
    JobModel j;
    fill(j, 2, {"/b/", "/c/"});
    // Replacing the destinations leaves the file assignments alone. /b/ now has no entry, so it
    // shows as -1, and /c/ shows as entry 1: Cherry, after the leading entry.
    j.setDestinations({"Cherry"}, {"/c/"});
    QCOMPARE(j.assignment(0), QStringLiteral("/b/"));
    QCOMPARE(shownDestination(j, 0), -1);
    QCOMPARE(shownDestination(j, 1), 1);
    // A hand-edited list with fewer folders than names loses no name.
    j.setDestinations({"x", "y"}, {"/x/"});
    // The list is padded with a leading entry and a trailing one. A name without a folder gets an
    // empty folder, and the trailing entry's folder is trashAssignment().
    QCOMPARE(j.entryNames(), (QStringList{"取り消し", "x", "y", "ゴミ箱"}));
    QCOMPARE(j.entryFolders(), (QStringList{"", "/x/", "", trashAssignment()}));
}

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_Navigation.moc"
