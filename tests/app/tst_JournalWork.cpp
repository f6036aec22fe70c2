// Start-up recovery and the reading of the journal for an undo run on a
// worker: held up on a slow disk (here a file layer that waits at the
// journal's files), the window repaints and refuses commands that would
// change the job, and takes the result once the worker is through.

#include "app/MainWindow.h"
#include "core/StatusSink.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
#include "support_window.h"

#include <QAction>
#include <QMutex>
#include <QSemaphore>
#include <QStatusBar>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace velkar;
using namespace velkar::test;

namespace {

// The real file layer, which, asked whether the watched path exists, notes
// the thread that asks and waits there until released.
class HeldFileOps : public SystemFileOps {
public:
    explicit HeldFileOps(const QString& watched) : m_watched(watched) {}

    bool exists(const QString& path) const override {
        if (path == m_watched) {
            {
                const QMutexLocker lock(&m_mutex);
                m_threads.append(QThread::currentThread());
            }
            reached.release();
            // Bounded, so that a window thread caught here (the fault this
            // test is for) fails the test instead of hanging it.
            released.tryAcquire(1, 20000);
        }
        return SystemFileOps::exists(path);
    }

    QList<QThread*> threads() const {
        const QMutexLocker lock(&m_mutex);
        return m_threads;
    }

    mutable QSemaphore reached;
    mutable QSemaphore released;

private:
    const QString m_watched;
    mutable QMutex m_mutex;
    mutable QList<QThread*> m_threads;
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> count{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// While held: the window repaints, and a command that changes the job (a
// file selection) is refused.
void checkWindowWhileHeld(WindowFixture& f, MainWindow& w) {
    QVERIFY(!w.commandsEnabled());
    PaintCounter paints(w.statusBar());
    w.statusBar()->update();
    QTRY_VERIFY(paints.count > 0);
    const qsizetype asked = f.dialogs->requests().size();
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(f.dialogs->requests().size(), asked);
}

} // namespace

class TestJournalWork : public QObject {
    Q_OBJECT

private slots:
    void recoveryAtStart();
    void undoReadsTheJournal();
};

// The last start was killed during a move of two files, the first done and
// the second under way; the start looks at the second on a worker.
void TestJournalWork::recoveryAtStart() {
    WindowFixture f;
    const auto [a, b, out] = f.killedMove(2);
    auto ops = std::make_shared<HeldFileOps>(out + "a.bmp");
    f.window = std::make_unique<MainWindow>(f.programPaths(), QStringList(),
                                            PlatformServices{f.dialogs, f.messages, f.processes});
    MainWindow& w = *f.window;
    w.setFileOps(ops);
    w.show();

    w.start();

    QVERIFY(ops->reached.tryAcquire(1, 20000));
    checkWindowWhileHeld(f, w);
    QVERIFY(w.job().files().isEmpty()); // the data file waits for the recovery
    ops->released.release();
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(), QStringList{a});
    QCOMPARE(w.panelText(StatusSink::Panel::Message),
             QStringLiteral("中断された移動を完了しました (1 ﾌｧｲﾙ)"));
    QVERIFY(f.action("actionUndo")->isEnabled());
    QVERIFY(f.messages->errors().isEmpty());
    QCOMPARE(ops->threads().size(), 1);
    QVERIFY(ops->threads().constFirst() != QThread::currentThread());
}

// After a move, the undo reads the run's journal on a worker.
void TestJournalWork::undoReadsTheJournal() {
    WindowFixture f;
    const QString out = f.path("out") + QLatin1Char('/');
    QDir().mkpath(out);
    f.settings({"Out"}, {out});
    MainWindow& w = f.start();
    const QStringList pictures{f.bmp("in/p0.bmp"), f.bmp("in/p1.bmp")};
    f.dialogs->setNextFileNames(pictures);
    f.action("actionSelectFiles")->trigger();
    for (int i = 0; i < pictures.size(); ++i)
        w.job().setAssignment(i, out);
    f.action("actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().fileCount(), 0);
    QVERIFY(f.action("actionUndo")->isEnabled());
    auto ops = std::make_shared<HeldFileOps>(f.programPaths().logFile(runJournalName()));
    w.setFileOps(ops);

    f.action("actionUndo")->trigger();

    QVERIFY(ops->reached.tryAcquire(1, 20000));
    checkWindowWhileHeld(f, w);
    ops->released.release();
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(), pictures);
    QVERIFY(!f.action("actionUndo")->isEnabled());
    QVERIFY(f.messages->errors().isEmpty());
    QCOMPARE(ops->threads().size(), 1);
    QVERIFY(ops->threads().constFirst() != QThread::currentThread());
}

QTEST_MAIN(TestJournalWork)
#include "tst_JournalWork.moc"
