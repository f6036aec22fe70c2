/*
 * Checks that yieldToWindowThread lowers the priority of only the thread that calls it. This is
 * tested on Linux, where getpriority with a thread id reads that one thread's nice value.
 */
#include "util/WorkerPriority.h"

#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace velkar;

class TestWorkerPriority : public QObject {
    Q_OBJECT

private slots:
    // The worker gives way, once however often it asks, and the thread that
    // runs the window keeps its weight.
    void onlyTheCallingWorkerGivesWay() {
#ifndef Q_OS_LINUX
        QSKIP("threads have a weight of their own only on Linux here");
#else
        const auto niceOf = [](pid_t thread) { return getpriority(PRIO_PROCESS, id_t(thread)); };
        const pid_t window = gettid();
        const int windowBefore = niceOf(window);
        int before = 0;
        int after = 0;
        int again = 0;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            before = niceOf(gettid());
            yieldToWindowThread();
            after = niceOf(gettid());
            yieldToWindowThread();
            again = niceOf(gettid());
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        // The nice value rises by 4 but stops at 19, the highest value Linux allows. A second call
        // leaves it where the first call put it, and the calling test thread's value does not
        // move.
        QCOMPARE(after, qMin(before + 4, 19));
        QCOMPARE(again, after);
        QCOMPARE(niceOf(window), windowBefore);
#endif
    }
};

QTEST_GUILESS_MAIN(TestWorkerPriority)
#include "tst_WorkerPriority.moc"
