// Move, copy and undo on the real window: the run works on a thread of its
// own under a progress dialog, the window repaints meanwhile and takes no
// command, Cancel stops after the current file, failures are counted in the
// message panel, undo is offered after a run, and a run cut short last time
// is completed at start.

#include "app/MainWindow.h"
#include "app/RunProgressDialog.h"
#include "core/StatusSink.h"
#include "sorting/BackgroundRun.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
#include "support_window.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace velkar;
using namespace velkar::test;

namespace {

// Counts the events of one type an object receives: a widget's paints, or
// the queued calls (each report) a dialog is sent.
class EventCounter : public QObject {
public:
    EventCounter(QObject* object, QEvent::Type type) : m_type(type) {
        object->installEventFilter(this);
    }
    std::atomic<int> count{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    const QEvent::Type m_type;
};

// A run that reports many files as fast as it can, then waits at its last
// file until released.
class ReportingRun : public BackgroundRun {
public:
    static constexpr int Files = 10000;
    QSemaphore atLastFile;
    QSemaphore release;

    void work() override {
        RunProgress progress;
        progress.filesTotal = Files;
        for (int i = 0; i < Files; ++i) {
            progress.currentFile = QStringLiteral("/in/f%1.jpg").arg(i);
            reportProgress(progress);
            if (i == Files - 1) {
                atLastFile.release();
                release.acquire();
            }
            ++progress.filesDone;
            reportProgress(progress);
        }
    }
};

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A window with count pictures in "in", all assigned to "out".
struct RunFixture : WindowFixture {
    QString out;
    QStringList pictures;

    MainWindow& startWith(int count) {
        out = QDir::toNativeSeparators(path("out")) + QDir::separator();
        QDir().mkpath(out);
        settings({"Out"}, {out});
        MainWindow& w = start();
        for (int i = 0; i < count; ++i)
            pictures << bmp(QStringLiteral("in/p%1.bmp").arg(i), 64, 48);
        dialogs->setNextFileNames(pictures);
        action("actionSelectFiles")->trigger();
        for (int i = 0; i < count; ++i)
            w.job().setAssignment(i, out);
        return w;
    }
};

} // namespace

class TestRunProgress : public QObject {
    Q_OBJECT

private slots:
    void commandReturnsWhileTheRunWorks_data();
    void commandReturnsWhileTheRunWorks();
    void progressAndCancel_data();
    void progressAndCancel();
    void failedFilesAreCounted();
    void manyReportsReachTheWindowCoalesced();
    void barFillsInProportion_data();
    void barFillsInProportion();
    void undoThroughTheMenu();
    void interruptedRunCompletedAtStart();
};

void TestRunProgress::commandReturnsWhileTheRunWorks_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("move") << "actionMove";
    QTest::newRow("copy") << "actionCopy";
    QTest::newRow("undo") << "actionUndo";
}

// The command hands the files to a worker and returns to the event loop at
// once; the guard stays held until the worker is through and the job has
// the result.
void TestRunProgress::commandReturnsWhileTheRunWorks() {
    QFETCH(QString, command);
    RunFixture f;
    MainWindow& w = f.startWith(2);
    if (command == QLatin1String("actionUndo")) {
        f.action("actionMove")->trigger();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(w.job().fileCount(), 0);
    }
    QSemaphore gate;
    std::atomic<int> steps{0};
    w.setFileOps(std::make_shared<SystemFileOps>([&](FileStep, const QString&) {
        if (steps++ == 0)
            gate.acquire();
        return 0;
    }));

    f.action(command)->trigger();
    const auto release = qScopeGuard([&] { gate.release(); });
    QTRY_VERIFY(steps.load() > 0);
    QVERIFY(!w.commandsEnabled());
    QVERIFY(!w.close());
    const QStringList during = w.job().files();
    gate.release();
    QVERIFY(f.waitUntilIdle());

    // Moved or copied out of the job, or back in after the undo.
    QCOMPARE(w.job().fileCount(), command == QLatin1String("actionUndo") ? 2 : 0);
    QCOMPARE(during.size(), command == QLatin1String("actionUndo") ? 0 : 2);
    QVERIFY(f.messages->errors().isEmpty());
}

void TestRunProgress::progressAndCancel_data() {
    QTest::addColumn<bool>("copy");
    QTest::newRow("move") << false;
    QTest::newRow("copy") << true;
}

// The third file holds the worker up until the test has looked at the
// dialog and pressed Cancel: the third file is still done, no later one.
void TestRunProgress::progressAndCancel() {
    QFETCH(bool, copy);
    RunFixture f;
    MainWindow& w = f.startWith(6);
    QSemaphore gate;
    std::atomic<bool> held{false};
    int operations = 0;
    const FileStep step = copy ? FileStep::CreateCopy : FileStep::Rename;
    w.setFileOps(std::make_shared<SystemFileOps>([&](FileStep s, const QString&) {
        if (s == step && ++operations == 3) {
            held = true;
            gate.acquire();
        }
        return 0;
    }));

    bool looked = false;
    QTimer::singleShot(0, &w, [&] {
        const auto release = qScopeGuard([&] { gate.release(); });
        QTRY_VERIFY(held.load());
        QVERIFY(!w.commandsEnabled());
        QVERIFY(!f.topPanel()->isVisible());
        QProgressDialog* dialog =
            w.findChild<QProgressDialog*>(QStringLiteral("runProgressDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTRY_VERIFY2(dialog->labelText().startsWith(QStringLiteral("2 / 6 ﾌｧｲﾙ")),
                     qPrintable(dialog->labelText()));
        QVERIFY(dialog->labelText().endsWith(QStringLiteral("p3.bmp")));
        if (copy) {
            const qint64 total = 6 * QFileInfo(f.pictures[0]).size();
            QVERIFY2(dialog->labelText().contains(QLocale().formattedDataSize(total)),
                     qPrintable(dialog->labelText()));
        }
        // The window repaints while the worker is held up.
        EventCounter paints(w.statusBar(), QEvent::Paint);
        w.statusBar()->update();
        QTRY_VERIFY(paints.count > 0);
        // A command that reaches the window meanwhile is refused, and so is
        // closing it.
        f.action("actionSaveAs")->trigger();
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.dialogs->requests().size(), 1); // only the file selection
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        looked = true;
    });
    f.action(copy ? "actionCopy" : "actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());

    QVERIFY(looked);
    // Files are visited from the last: p5, p4 and p3 went, p3 completed
    // after Cancel.
    QCOMPARE(w.job().files(), f.pictures.mid(0, 3));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(QFile::exists(f.out + QStringLiteral("p%1.bmp").arg(i)), i >= 3);
    const QString log = readText(f.path(copy ? "COPIED.TXT" : "MOVED.TXT"));
    QCOMPARE(log.count(QStringLiteral("\r\n")), 3);
    QVERIFY(log.startsWith(QLatin1Char('"') + f.pictures[5]));
    QVERIFY(w.commandsEnabled());
    QVERIFY(f.topPanel()->isVisible());
    // The summary counts what was done before the cancel.
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 copy ? QStringLiteral("3 ファイルを 1 フォルダにコピー。途中で止めました。"
                                       "Ctrl+Z で元に戻せます。")
                      : QStringLiteral("3 ファイルを 1 フォルダに移動。途中で止めました。"
                                       "Ctrl+Z で元に戻せます。"));
    QVERIFY(f.action("actionUndo")->isEnabled());
    QVERIFY(!w.findChild<QProgressDialog*>(QStringLiteral("runProgressDialog")));
    QVERIFY(f.messages->errors().isEmpty());
}

// Twenty thousand reports in a moment reach the window as a handful, never
// one by one (which kept the window busy for a second after a run of small
// files), and what it shows at the end is the last report, the file at hand.
void TestRunProgress::manyReportsReachTheWindowCoalesced() {
    QWidget window;
    auto run = std::make_shared<ReportingRun>();
    bool finished = false;
    RunProgressDialog* dialog = RunProgressDialog::start(
        run, QStringLiteral("Moving"), &window, [&](std::exception_ptr) { finished = true; });
    const EventCounter calls(dialog, QEvent::MetaCall);
    const QPointer<RunProgressDialog> watched(dialog);

    QVERIFY(run->atLastFile.tryAcquire(1, 10000));
    QTRY_VERIFY2(dialog->labelText().endsWith(QStringLiteral("f9999.jpg")),
                 qPrintable(dialog->labelText()));
    QVERIFY(dialog->labelText().startsWith(QLocale().toString(ReportingRun::Files - 1)));
    run->release.release();
    QTRY_VERIFY(finished);
    QTRY_VERIFY(!watched);
    QVERIFY2(calls.count < 2 * ReportingRun::Files / 100, qPrintable(QString::number(calls.count)));
}

void TestRunProgress::barFillsInProportion_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("done");
    constexpr qint64 TiB = qint64(1) << 40;
    QTest::newRow("files") << false << qint64(6) << qint64(3);
    QTest::newRow("bytes, a few megabytes") << true << qint64(5 << 20) << qint64(1 << 20);
    QTest::newRow("bytes, 3 TiB") << true << 3 * TiB << TiB;
    QTest::newRow("bytes, 9 TiB nearly through") << true << 9 * TiB << 9 * TiB - 4096;
    QTest::newRow("bytes, 1 PiB half through") << true << 1024 * TiB << 512 * TiB;
}

// The bar's range is an int: the totals of a copy of many terabytes must
// still give a bar that fills in proportion, never one that wraps.
void TestRunProgress::barFillsInProportion() {
    QFETCH(bool, copy);
    QFETCH(qint64, total);
    QFETCH(qint64, done);
    RunProgressDialog dialog(QStringLiteral("run"), copy, nullptr);
    RunProgress progress;
    progress.filesTotal = copy ? 100 : int(total);
    progress.filesDone = copy ? 50 : int(done);
    progress.bytesTotal = copy ? total : 0;
    progress.bytesDone = copy ? done : 0;
    dialog.showProgress(progress);
    QVERIFY2(dialog.maximum() > 0, qPrintable(QString::number(dialog.maximum())));
    QVERIFY(dialog.value() >= 0 && dialog.value() <= dialog.maximum());
    const double shown = double(dialog.value()) / dialog.maximum();
    QVERIFY2(qAbs(shown - double(done) / double(total)) < 0.001,
             qPrintable(QString::number(shown)));
}

void TestRunProgress::failedFilesAreCounted() {
    RunFixture f;
    MainWindow& w = f.startWith(3);
    const QString missing = f.path("missing") + QLatin1Char('/');
    w.job().setAssignment(0, missing);
    w.job().setAssignment(2, missing);

    f.action("actionMove")->trigger();

    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(), (QStringList{f.pictures[0], f.pictures[2]}));
    QCOMPARE(w.job().assignments(), (QStringList{missing, missing}));
    // After the summary of what was done, what could not be.
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("1 ファイルを 1 フォルダに移動。Ctrl+Z で元に戻せます。  "
                                "2 ﾌｧｲﾙを処理できませんでした"));
}

void TestRunProgress::undoThroughTheMenu() {
    RunFixture f;
    MainWindow& w = f.startWith(4);
    w.job().setAssignment(1, QString());
    const QStringList files = w.job().files();
    const QStringList assignments = w.job().assignments();
    QVERIFY(!f.action("actionUndo")->isEnabled());
    QCOMPARE(f.action("actionUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(f.action("actionUndo")->text(), QStringLiteral("元に戻す(&U)"));

    f.action("actionMove")->trigger();

    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().fileCount(), 1);
    QVERIFY(f.action("actionUndo")->isEnabled());

    f.action("actionUndo")->trigger();

    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(), files);
    QCOMPARE(w.job().assignments(), assignments);
    QCOMPARE(f.fileBox()->count(), 4);
    for (const QString& picture : std::as_const(f.pictures))
        QVERIFY(QFile::exists(picture));
    QCOMPARE(QDir(f.out).entryList(QDir::Files), QStringList());
    QCOMPARE(readText(f.path("UNDO.TXT")).count(QStringLiteral("\r\n")), 3);
    QVERIFY(!f.action("actionUndo")->isEnabled());
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
    QVERIFY(f.messages->errors().isEmpty());
}

// The last start was killed during a move of two files, after the first:
// the journal lists it, and the data file still does.
void TestRunProgress::interruptedRunCompletedAtStart() {
    WindowFixture f;
    const auto [a, b, out] = f.killedMove(1);

    MainWindow& w = f.start();

    QCOMPARE(w.job().files(), QStringList{a});
    QCOMPARE(w.panelText(StatusSink::Panel::Message),
             QStringLiteral("中断された移動を完了しました (1 ﾌｧｲﾙ)"));
    QCOMPARE(readText(f.path("MOVED.TXT")),
             QLatin1Char('"') + b + QStringLiteral("\",\"") + out + QStringLiteral("b.bmp\"\r\n"));
    QVERIFY(f.action("actionUndo")->isEnabled());
    QVERIFY(f.messages->errors().isEmpty());
}

QTEST_MAIN(TestRunProgress)
#include "tst_RunProgress.moc"
