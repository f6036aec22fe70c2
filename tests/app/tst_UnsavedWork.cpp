// No assignment is lost without a question: closing the window, and a drop,
// a hand-over, the file or folder dialog or a data file that would replace a
// job with assignments not yet saved, ask first; with AutoSave on, the job is
// saved and nothing is asked.

#include "support_window.h"

#include "core/DataFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Each value is one way the job's files can be replaced. AddModeDrop is a plain drop made while
// the settings carry AddFile=1.
enum class Replacement { Drop, HandOver, FileDialog, FolderDialog, DataFile, AddModeDrop };

// A file that cannot be opened reads as "<missing>", so a data file that was never written never
// equals the expected bytes and counts as not saved.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Only bare file names are kept, because c.bmp lies in the new subfolder while a.bmp and b.bmp do
// not; the rows can then list plain names.
QStringList names(const JobModel& job) {
    QStringList result;
    for (const QString& file : job.files())
        result << QFileInfo(file).fileName();
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Replacement)
Q_DECLARE_METATYPE(velkar::UnsavedAnswer)

class TestUnsavedWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closing_data();
    void closing();
    void replacing_data();
    void replacing();
};

void TestUnsavedWork::closing_data() {
    QTest::addColumn<bool>("assign");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("hasDataFile");
    QTest::addColumn<QList<UnsavedAnswer>>("answers");
    QTest::addColumn<QString>("saveAs"); // the save dialog's answer, "" to cancel it
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");

    using A = UnsavedAnswer;
    // Columns in order: assign, autoSave, hasDataFile, answers, saveAs, asked, closed, saved.
    QTest::newRow("nothing assigned: closes unasked")
        << false << false << true << QList<A>{} << "" << false << true << false;
    QTest::newRow("save: written, then closed")
        << true << false << true << QList<A>{A::Save} << "" << true << true << true;
    // With no data file, Save must ask for a name; the path checked then becomes named.KVX, the
    // name this row gives the save dialog.
    QTest::newRow("save without a data file: the name asked for")
        << true << false << false << QList<A>{A::Save} << "named.KVX" << true << true << true;
    QTest::newRow("save, the name cancelled: stays open")
        << true << false << false << QList<A>{A::Save} << "" << true << false << false;
    QTest::newRow("discard: closes unsaved")
        << true << false << true << QList<A>{A::Discard} << "" << true << true << false;
    QTest::newRow("cancel: stays open")
        << true << false << true << QList<A>{A::Cancel} << "" << true << false << false;
    // Cancel is queued but never read: had it been asked, the window would stay open, so closing
    // proves the question was skipped.
    QTest::newRow("AutoSave: saved, nothing asked")
        << true << true << true << QList<A>{A::Cancel} << "" << false << true << true;
}

void TestUnsavedWork::closing() {
    QFETCH(bool, assign);
    QFETCH(bool, autoSave);
    QFETCH(bool, hasDataFile);
    QFETCH(QList<UnsavedAnswer>, answers);
    QFETCH(QString, saveAs);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, saved);

    WindowFixture f;
    // Settings give one destination, x, at /x/; only the AutoSave rows add an [Advanced] section.
    f.settings({"x"}, {"/x/"}, autoSave ? "[Advanced]\r\nAutoSave=1\r\n" : "");
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    // The path whose bytes decide saved: the loaded data file, or the name the save dialog is to
    // return.
    const QString data = f.path(hasDataFile ? "velkar.KVX" : "named.KVX");
    if (hasDataFile)
        f.write("velkar.KVX", dataFileBytes({a, b}, {QString(), QString()}, 0));
    MainWindow& w = f.start();
    // Without a data file, the job is built through the file dialog, and the test waits until
    // loading ends before assigning.
    if (!hasDataFile) {
        f.dialogs->setNextFileNames({a, b});
        f.action("actionSelectFiles")->trigger();
        QVERIFY(f.waitUntilIdle());
    }
    // Assigning file 0 gives the job an unsaved assignment; with assign false nothing is pending,
    // so no question is expected.
    if (assign)
        w.job().setAssignment(0, "/x/");
    for (UnsavedAnswer answer : answers)
        f.messages->setNextUnsavedAnswer(answer);
    // An empty saveAs queues a cancel, so any save dialog the close opens returns nothing and the
    // save fails.
    if (!saveAs.isEmpty())
        f.dialogs->setNextFileName(f.path(saveAs));
    else
        f.dialogs->setNextCancel();

    w.close();
    QVERIFY(f.waitUntilIdle());
    if (closed)
        QTRY_VERIFY(!w.isVisible());
    else
        QVERIFY(w.isVisible());
    QCOMPARE(f.messages->questions().size(), asked ? 1 : 0);
    // A close has nothing to add to, so its question must not offer AddToJob.
    if (asked)
        QVERIFY(!f.messages->questions().constFirst().offerAdd);
    // The bytes a successful save writes: a at /x/, b unassigned, index 0. For example, the Cancel
    // row leaves the unassigned bytes written at setup, which differ, so saved is false.
    const QByteArray written = dataFileBytes({a, b}, {"/x/", QString()}, 0);
    QCOMPARE(readAll(data) == written, saved);
    QVERIFY(f.messages->errors().isEmpty());
}

void TestUnsavedWork::replacing_data() {
    QTest::addColumn<Replacement>("how");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<UnsavedAnswer>("answer");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved");

    using A = UnsavedAnswer;
    using R = Replacement;
    const QStringList before{"a.bmp", "b.bmp"};
    const QStringList replaced{"c.bmp"};
    const QStringList added{"a.bmp", "b.bmp", "c.bmp"};
    QTest::newRow("drop, save") << R::Drop << false << A::Save << replaced << true << true;
    QTest::newRow("drop, discard") << R::Drop << false << A::Discard << replaced << true << false;
    // AddToJob keeps a and b and appends c; nothing is written.
    QTest::newRow("drop, add to the job")
        << R::Drop << false << A::AddToJob << added << true << false;
    QTest::newRow("drop, cancel") << R::Drop << false << A::Cancel << before << true << false;
    QTest::newRow("drop with AutoSave: saved, nothing asked")
        << R::Drop << true << A::Cancel << replaced << false << true;
    // The queued Cancel would leave before in place if it were read, so getting added shows
    // nothing was asked.
    QTest::newRow("drop in add mode: nothing replaced, nothing asked")
        << R::AddModeDrop << false << A::Cancel << added << false << false;
    QTest::newRow("hand-over, discard")
        << R::HandOver << false << A::Discard << replaced << true << false;
    QTest::newRow("hand-over, cancel")
        << R::HandOver << false << A::Cancel << before << true << false;
    QTest::newRow("file dialog, add to the job")
        << R::FileDialog << false << A::AddToJob << added << true << false;
    QTest::newRow("file dialog, save")
        << R::FileDialog << false << A::Save << replaced << true << true;
    QTest::newRow("folder dialog, add to the job")
        << R::FolderDialog << false << A::AddToJob << added << true << false;
    QTest::newRow("folder dialog, cancel")
        << R::FolderDialog << false << A::Cancel << before << true << false;
    QTest::newRow("data file, discard")
        << R::DataFile << false << A::Discard << replaced << true << false;
    QTest::newRow("data file, cancel")
        << R::DataFile << false << A::Cancel << before << true << false;
}

void TestUnsavedWork::replacing() {
    QFETCH(Replacement, how);
    QFETCH(bool, autoSave);
    QFETCH(UnsavedAnswer, answer);
    QFETCH(QStringList, files);
    QFETCH(bool, asked);
    QFETCH(bool, saved);

    WindowFixture f;
    QByteArray advanced = "[Advanced]\r\n";
    if (autoSave)
        advanced += "AutoSave=1\r\n";
    if (how == Replacement::AddModeDrop)
        advanced += "AddFile=1\r\n";
    f.settings({"x"}, {"/x/"}, advanced);
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    // c sits alone in its own folder, so a drop, hand-over or folder dialog on that folder brings
    // in exactly c.bmp.
    const QString c = f.bmp("new/c.bmp");
    const QString folder = QFileInfo(c).absolutePath();
    // other.KVX already assigns c to /x/; only the DataFile rows open it.
    const QString other = f.write("other.KVX", dataFileBytes({c}, {"/x/"}, 0));
    const QString data = f.write("velkar.KVX", dataFileBytes({a, b}, {QString(), QString()}, 0));
    MainWindow& w = f.start();
    w.job().setAssignment(0, "/x/");
    // A single answer is queued; in the AutoSave and add-mode rows it is never read.
    f.messages->setNextUnsavedAnswer(answer);

    switch (how) {
    case Replacement::Drop:
    case Replacement::AddModeDrop:
        QVERIFY(f.drop({folder}));
        break;
    case Replacement::HandOver:
        w.gatherHandedOverFiles({folder});
        break;
    case Replacement::FileDialog:
        f.dialogs->setNextFileNames({c});
        f.action("actionSelectFiles")->trigger();
        break;
    case Replacement::FolderDialog:
        f.dialogs->setNextFolder(QDir::toNativeSeparators(folder), false);
        f.action("actionOpenFolder")->trigger();
        break;
    case Replacement::DataFile:
        f.dialogs->setNextFileName(other);
        f.action("actionOpenData")->trigger();
        break;
    }
    QVERIFY(f.waitUntilIdle());
    // Retried until the job's file names settle.
    QTRY_COMPARE(names(w.job()), files);
    QCOMPARE(f.messages->questions().size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(f.messages->questions().constFirst().offerAdd, how != Replacement::DataFile);
    const QByteArray written = dataFileBytes({a, b}, {"/x/", QString()}, 0);
    QCOMPARE(readAll(data) == written, saved);
    // Added to the job, the assignment stays; it is still not saved.
    if (files.contains(QStringLiteral("a.bmp"))) {
        QCOMPARE(w.job().assignment(0), QStringLiteral("/x/"));
        QVERIFY(w.job().hasUnsavedAssignments());
    }
    // Read from its data file, the job has nothing unsaved.
    if (how == Replacement::DataFile && files == QStringList{"c.bmp"}) {
        // Index 0 is now c.bmp, whose /x/ comes from other.KVX rather than from the assignment
        // made before.
        QCOMPARE(w.job().assignment(0), QStringLiteral("/x/"));
        QVERIFY(!w.job().hasUnsavedAssignments());
    }
    QVERIFY(f.messages->errors().isEmpty());
}

QTEST_MAIN(TestUnsavedWork)
#include "tst_UnsavedWork.moc"
