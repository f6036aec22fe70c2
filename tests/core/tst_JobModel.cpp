// The job as a list model: what each change tells the views, what the rows
// give under each role, and the current file through all of it.

#include "core/JobModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTest>

#include <functional>

using namespace velkar;

using Mutation = std::function<void(JobModel&)>;
// Registers the callable type so each data row can carry the change to make to the job as its own
// column, run later against a freshly built job.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Every signal a view acts on, as text, in the order the job sent them.
class SignalLog {
public:
    // Every entry is plain text so a whole run of signals can be checked against one QStringList
    // in a single QCOMPARE. Each connection uses the job as its context, and the lambdas keep a
    // pointer to this log, so the log must not be destroyed while the job can still send. Only
    // signals sent after the log is built are recorded, so setup done before it is not logged.
    explicit SignalLog(JobModel& job) : m_job(job) {
        QObject::connect(&job, &QAbstractItemModel::rowsInserted, &job,
                         [this](const QModelIndex&, int first, int last) {
                             add(QStringLiteral("inserted %1-%2").arg(first).arg(last));
                         });
        QObject::connect(&job, &QAbstractItemModel::rowsRemoved, &job,
                         [this](const QModelIndex&, int first, int last) {
                             add(QStringLiteral("removed %1-%2").arg(first).arg(last));
                         });
        QObject::connect(&job, &QAbstractItemModel::rowsMoved, &job,
                         [this] { add(QStringLiteral("moved")); });
        QObject::connect(&job, &QAbstractItemModel::layoutChanged, &job,
                         [this] { add(QStringLiteral("layout")); });
        QObject::connect(&job, &QAbstractItemModel::modelReset, &job,
                         [this] { add(QStringLiteral("reset")); });
        QObject::connect(
            &job, &QAbstractItemModel::dataChanged, &job,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // Role numbers are turned into the job's role names so that expected text reads
                // like "assignment,destinationIndex". The names keep the order in which the job
                // listed the roles.
                QStringList names;
                for (int role : roles)
                    names.append(QString::fromUtf8(m_job.roleNames().value(role)));
                add(QStringLiteral("changed %1-%2 %3")
                        .arg(from.row())
                        .arg(to.row())
                        .arg(names.join(QLatin1Char(','))));
            });
        QObject::connect(&job, &JobModel::destinationsChanged, &job,
                         [this] { add(QStringLiteral("destinations")); });
    }
    // Public so the test can compare it directly. Entries are kept in the order the signals
    // arrived.
    QStringList events;

private:
    void add(const QString& event) { events.append(event); }
    // Used only to look up role names, so the job must outlive the log.
    JobModel& m_job;
};

} // namespace

// Checks what JobModel tells views on each change, what its rows return under each role, and how
// it tracks unsaved assignments.
class TestJobModel : public QObject {
    Q_OBJECT

private slots:
    void changesReachTheViews_data();
    void changesReachTheViews();
    void rolesOfARow_data();
    void rolesOfARow();
    void heldIndexFollowsItsFileThroughAReorder();
    void unsavedAssignments_data();
    void unsavedAssignments();
};

// Each row gives a change, the signals it must send, and the files, assignments and current row
// that must follow. Every row starts from the same three-file job built in the test function.
void TestJobModel::changesReachTheViews_data() {
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<int>("current");

    // The job before each row: a.jpg, b.jpg (current), c.jpg assigned to /c/.
    const QString a = QStringLiteral("/in/a.jpg");
    const QString b = QStringLiteral("/in/b.jpg");
    const QString c = QStringLiteral("/in/c.jpg");
    const QString d = QStringLiteral("/in/d.jpg");
    const QString e = QStringLiteral("/in/e.jpg");
    // This is c.jpg's assignment, and also the folder of the second destination set up in the test
    // function.
    const QString c_ = QStringLiteral("/c/");

    // Two new files after three rows take rows 3 and 4 and are announced by one insert for the
    // whole run. The current row stays 1.
    QTest::newRow("append: rows inserted at the end") << Mutation([=](JobModel& j) {
        QCOMPARE(j.appendFilesUnique({d, e}), 2);
    }) << QStringList{"inserted 3-4"} << QStringList{a, b, c, d, e}
                                                      << QStringList{"", "", c_, "", ""} << 1;
    QTest::newRow("append: in a folder that keeps case, another case is another file")
        << Mutation([=](JobModel& j) {
               // Three of the four paths are added. With no case-folding folders given,
               // "/in/A.JPG" differs from a.jpg. The second d repeats one already added in the
               // same call and is skipped. "/in/D.jpg" differs in case and is kept, so rows 3 to 5
               // are inserted.
               QCOMPARE(j.appendFilesUnique({"/in/A.JPG", d, d, "/in/D.jpg"}), 3);
           })
        << QStringList{"inserted 3-5"} << QStringList{a, b, c, "/in/A.JPG", d, "/in/D.jpg"}
        << QStringList{"", "", c_, "", "", ""} << 1;
    QTest::newRow("append: in a folder that folds case, a path listed in any case is skipped")
        << Mutation([=](JobModel& j) {
               // The second argument names folders whose paths are compared without case. Under
               // "/in/", "/in/A.JPG" matches a.jpg and "/in/D.jpg" matches d added just before it
               // in the same call. Only d is added, as row 3.
               QCOMPARE(j.appendFilesUnique({"/in/A.JPG", d, "/in/D.jpg"}, {"/in/"}), 1);
           })
        << QStringList{"inserted 3-3"} << QStringList{a, b, c, d} << QStringList{"", "", c_, ""}
        << 1;
    QTest::newRow("append: only the folders that fold fold") << Mutation([=](JobModel& j) {
        // Only "/IN/" folds, and "/in/" is not listed, so "/in/A.JPG" is new beside a.jpg. No
        // earlier file lives under "/IN/", so "/IN/a.jpg" is new too, and both are added.
        QCOMPARE(j.appendFilesUnique({"/IN/a.jpg", "/in/A.JPG"}, {"/IN/"}), 2);
    }) << QStringList{"inserted 3-4"} << QStringList{a, b, c, "/IN/a.jpg", "/in/A.JPG"}
                                                             << QStringList{"", "", c_, "", ""}
                                                             << 1;
    // A count of 0 comes with no insert signal at all.
    QTest::newRow("append: nothing new, nothing sent")
        << Mutation([=](JobModel& j) { QCOMPARE(j.appendFilesUnique({b}), 0); }) << QStringList{}
        << QStringList{a, b, c} << QStringList{"", "", c_} << 1;
    // Removing row 0 shifts b from row 1 to row 0, and the current row follows it.
    QTest::newRow("remove before the current file: it moves up")
        << Mutation([](JobModel& j) { j.removeFile(0); }) << QStringList{"removed 0-0"}
        << QStringList{b, c} << QStringList{"", c_} << 0;
    // The current row becomes -1, and the test function then expects an empty current file.
    QTest::newRow("remove the current file: none is current")
        << Mutation([](JobModel& j) { j.removeFile(1); }) << QStringList{"removed 1-1"}
        << QStringList{a, c} << QStringList{"", c_} << -1;
    // The assignment list shrinks along with the file, so c_ goes with c.jpg.
    QTest::newRow("remove after the current file: with its assignment")
        << Mutation([](JobModel& j) { j.removeFile(2); }) << QStringList{"removed 2-2"}
        << QStringList{a, b} << QStringList{"", ""} << 1;
    // Row 3 of three rows is past the end. Nothing changes and nothing is sent.
    QTest::newRow("remove outside the list: nothing sent")
        << Mutation([](JobModel& j) { j.removeFile(3); }) << QStringList{} << QStringList{a, b, c}
        << QStringList{"", "", c_} << 1;
    // After the append the rows are a,b,c,d,e. Out of {4,0,3,7,0}, 7 is past the end and the
    // second 0 repeats, leaving rows 0, 3 and 4. Rows 3 and 4 are removed in one step before row
    // 0, so the higher run goes first. That keeps row 0's number valid for the later signal. b,
    // the current file, moves from row 1 to row 0.
    QTest::newRow("remove several: one step per run of neighbours, current follows")
        << Mutation([=](JobModel& j) {
               j.appendFilesUnique({d, e});
               j.removeFiles({4, 0, 3, 7, 0});
           })
        << QStringList{"inserted 3-4", "removed 3-4", "removed 0-0"} << QStringList{b, c}
        << QStringList{"", c_} << 0;
    QTest::newRow("remove several with the current file: none is current")
        << Mutation([](JobModel& j) {
               // Indexes given out of order still form the single run 1-2. The current file b is
               // inside it, so none is current.
               j.removeFiles({2, 1});
           })
        << QStringList{"removed 1-2"} << QStringList{a} << QStringList{""} << -1;
    QTest::newRow("reorder: assignments and the current file travel with their files")
        << Mutation([](JobModel& j) {
               // New row i takes old row order[i]: c, then a, then b. b was current at row 1 and
               // is now at row 2. One layout signal covers the whole change.
               j.reorder({2, 0, 1});
           })
        << QStringList{"layout"} << QStringList{c, a, b} << QStringList{c_, "", ""} << 2;
    QTest::newRow("reorder with a repeated row: ignored") << Mutation([](JobModel& j) {
        // A list that is not a permutation of the rows is refused with no signal.
        j.reorder({0, 0, 1});
    }) << QStringList{} << QStringList{a, b, c} << QStringList{"", "", c_}
                                                          << 1;
    QTest::newRow("reorder with a row outside the list: ignored") << Mutation([](JobModel& j) {
        j.reorder({0, 1, 3});
    }) << QStringList{} << QStringList{a, b, c} << QStringList{"", "", c_}
                                                                  << 1;
    QTest::newRow("replace: all unassigned, none current") << Mutation([=](JobModel& j) {
        // A replace resets the model. The new files carry no assignments, and the current row is
        // cleared.
        j.replaceFiles({e, d});
    }) << QStringList{"reset"} << QStringList{e, d} << QStringList{"", ""}
                                                           << -1;
    QTest::newRow("set files with too few assignments: the rest unassigned")
        << Mutation([=](JobModel& j) {
               // Missing assignments are filled with empty ones. Current row 1 is inside the two
               // files, so it is kept.
               j.setFiles({d, e}, {c_}, 1);
           })
        << QStringList{"reset"} << QStringList{d, e} << QStringList{c_, ""} << 1;
    QTest::newRow("set files with too many assignments: the surplus dropped")
        << Mutation([=](JobModel& j) {
               j.setFiles({d}, {c_, "/x/"}, 0);
           })
        << QStringList{"reset"} << QStringList{d} << QStringList{c_} << 0;
    QTest::newRow("set files with a position past the end: none current")
        << Mutation([=](JobModel& j) { j.setFiles({d}, {}, 1); }) << QStringList{"reset"}
        << QStringList{d} << QStringList{""} << -1;
    QTest::newRow("assign: that row's assignment and destination")
        << Mutation([](JobModel& j) { j.setAssignment(0, "/x/"); })
        << QStringList{"changed 0-0 assignment,destinationIndex"} << QStringList{a, b, c}
        << QStringList{"/x/", "", c_} << 1;
    QTest::newRow("assign what the file has: nothing sent")
        << Mutation([=](JobModel& j) { j.setAssignment(2, c_); }) << QStringList{}
        << QStringList{a, b, c} << QStringList{"", "", c_} << 1;
    QTest::newRow("unassign") << Mutation([](JobModel& j) { j.setAssignment(2, QString()); })
                              << QStringList{"changed 2-2 assignment,destinationIndex"}
                              << QStringList{a, b, c} << QStringList{"", "", ""} << 1;
    QTest::newRow("companions: that row only")
        << Mutation([](JobModel& j) { j.setCompanions(1, {"/in/b.xmp"}); })
        << QStringList{"changed 1-1 companions"} << QStringList{a, b, c} << QStringList{"", "", c_}
        << 1;
    QTest::newRow("new destinations: every row's destination index")
        << Mutation([](JobModel& j) { j.setDestinations({"Z"}, {"/z/"}); })
        << QStringList{"destinations", "changed 0-2 destinationIndex"} << QStringList{a, b, c}
        << QStringList{"", "", c_} << 1;
}

void TestJobModel::changesReachTheViews() {
    QFETCH(Mutation, mutation);
    QFETCH(QStringList, events);
    QFETCH(QStringList, files);
    QFETCH(QStringList, assignments);
    QFETCH(int, current);

    JobModel job;
    // The job is filled before the tester and the log are attached, so only the mutation's signals
    // are logged.
    job.setDestinations({"X", "C"}, {"/x/", "/c/"});
    job.setFiles({"/in/a.jpg", "/in/b.jpg", "/in/c.jpg"}, {"", "", "/c/"}, 1);
    // Checks the model's own consistency (rows announced before they change,
    // valid indexes, matching counts) on every signal.
    QAbstractItemModelTester tester(&job, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalLog log(job);

    mutation(job);
    // A failing QCOMPARE inside the mutation returns only from the lambda. Stopping here keeps
    // later comparisons from piling up failures on a state that is already known to be wrong.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(log.events, events);
    QCOMPARE(job.files(), files);
    QCOMPARE(job.assignments(), assignments);
    QCOMPARE(job.rowCount(), int(files.size()));
    QCOMPARE(job.currentIndex(), current);
    // When no row is current, the current file must be empty.
    QCOMPARE(job.currentFile(), current >= 0 ? files.at(current) : QString());
    // The entries and the rows the views read are the same thing.
    for (int i = 0; i < job.rowCount(); ++i) {
        QCOMPARE(job.data(job.index(i), JobModel::PathRole).toString(), job.entry(i).file);
        QCOMPARE(job.data(job.index(i), JobModel::AssignmentRole).toString(),
                 job.entry(i).assignment);
    }
}

// The expected destination index for each assignment. Index 0 is taken by the cancel entry, so the
// three destinations set in the test function take indexes 1 to 3.
void TestJobModel::rolesOfARow_data() {
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<int>("destination");

    // Destinations: 0 the cancel entry, 1 X /x/, 2 Y /y/, 3 X again /x/.
    QTest::newRow("unassigned: the cancel entry") << "" << 0;
    QTest::newRow("a destination's folder") << "/y/" << 2;
    // "/x/" belongs to both destination 1 and destination 3, and the lookup returns the first.
    QTest::newRow("two destinations with the folder: the first") << "/x/" << 1;
    QTest::newRow("a folder no destination has") << "/gone/" << -1;
}

void TestJobModel::rolesOfARow() {
    QFETCH(QString, assignment);
    QFETCH(int, destination);

    JobModel job;
    job.setDestinations({"X", "Y", "X again"}, {"/x/", "/y/", "/x/"});
    // The non-ASCII path checks that the display and path roles return the name unchanged.
    job.replaceFiles({"/in/other.jpg", "/in/写真 1.jpg"});
    job.setAssignment(1, assignment);
    job.setCompanions(1, {"/in/写真 1.CR2", "/in/写真 1.xmp"});

    const QModelIndex row = job.index(1);
    // The file box lists each file by its full path, and the kinds of the
    // files that travel with it.
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("/in/写真 1.jpg (+CR2+XMP)"));
    QCOMPARE(job.index(0).data(Qt::DisplayRole).toString(), QStringLiteral("/in/other.jpg"));
    QCOMPARE(row.data(JobModel::PathRole).toString(), QStringLiteral("/in/写真 1.jpg"));
    QCOMPARE(row.data(JobModel::AssignmentRole).toString(), assignment);
    QCOMPARE(row.data(JobModel::DestinationIndexRole).toInt(), destination);
    QCOMPARE(row.data(JobModel::CompanionsRole).toStringList(),
             (QStringList{"/in/写真 1.CR2", "/in/写真 1.xmp"}));
    // A row with no companions gives an empty list under the companions role.
    QCOMPARE(job.index(0).data(JobModel::CompanionsRole).toStringList(), QStringList());
    // No rows below a row: the job is a flat list.
    QCOMPARE(job.rowCount(row), 0);
}

// A reorder has to carry persistent indexes along. With {1,2,0} the rows become b, c, a, so an
// index held on a moves from row 0 to row 2.
void TestJobModel::heldIndexFollowsItsFileThroughAReorder() {
    JobModel job;
    job.replaceFiles({"/in/a.jpg", "/in/b.jpg", "/in/c.jpg"});
    const QPersistentModelIndex held(job.index(0));
    job.reorder({1, 2, 0});
    QCOMPARE(held.row(), 2);
    QCOMPARE(held.data(JobModel::PathRole).toString(), QStringLiteral("/in/a.jpg"));
}

// Each row gives a change and whether the job must then report unsaved assignments. The baseline
// is saved in the test function before the change runs.
void TestJobModel::unsavedAssignments_data() {
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<bool>("unsaved");

    // The job before each row: a.jpg and b.jpg, unassigned, as a data file
    // read them.
    QTest::newRow("nothing done") << Mutation([](JobModel&) {}) << false;
    QTest::newRow("a file assigned")
        << Mutation([](JobModel& j) { j.setAssignment(0, "/x/"); }) << true;
    // Assigning to the trash counts as an assignment like any folder.
    QTest::newRow("assigned to the trash")
        << Mutation([](JobModel& j) { j.setAssignment(1, trashAssignment()); }) << true;
    QTest::newRow("assigned, then saved") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.markAssignmentsSaved();
    }) << false;
    QTest::newRow("saved, then assigned again") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.markAssignmentsSaved();
        j.setAssignment(1, "/y/");
    }) << true;
    // The check compares against what was saved, not against a flag set by any change. Assigning
    // and then clearing returns to the saved state, so it reports false.
    QTest::newRow("assigned and taken back: nothing to lose") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.setAssignment(0, QString());
    }) << false;
    // The saved state had both rows assigned. Clearing row 0 afterwards differs from that state,
    // so it reports true.
    QTest::newRow("an assignment taken back from a saved job leaves others unsaved")
        << Mutation([](JobModel& j) {
               j.setAssignment(0, "/x/");
               j.setAssignment(1, "/y/");
               j.markAssignmentsSaved();
               j.setAssignment(0, QString());
           })
        << true;
    QTest::newRow("the same assignment again changes nothing") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.markAssignmentsSaved();
        j.setAssignment(0, "/x/");
    }) << false;
    // The new job has no assignments, just like the saved one, so nothing is reported.
    QTest::newRow("assigned files replaced by unassigned ones") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.replaceFiles({"/in/c.jpg"});
    }) << false;
    // Removing the only assigned file leaves every remaining assignment empty, as when saved.
    QTest::newRow("assigned, then the assigned file removed") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.removeFile(0);
    }) << false;
    // A reorder carries the unsaved assignment along with its file, so it still counts.
    QTest::newRow("reordered: the assignments stay unsaved") << Mutation([](JobModel& j) {
        j.setAssignment(0, "/x/");
        j.reorder({1, 0});
    }) << true;
}

void TestJobModel::unsavedAssignments() {
    QFETCH(Mutation, mutation);
    QFETCH(bool, unsaved);
    JobModel job;
    // An empty assignment list leaves both files unassigned. Saving right after makes that the
    // baseline every mutation is compared against.
    job.setFiles({"/in/a.jpg", "/in/b.jpg"}, {}, 0);
    job.markAssignmentsSaved();
    mutation(job);
    QCOMPARE(job.hasUnsavedAssignments(), unsaved);
}

QTEST_GUILESS_MAIN(TestJobModel)
#include "tst_JobModel.moc"
