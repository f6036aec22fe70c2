#include "util/AsyncTask.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>

using namespace velkar;

class TestAsyncTask : public QObject {
    Q_OBJECT

private slots:
    // The task runs on a worker; its value arrives on the receiver's thread.
    void valueReachesReceiversThread() {
        QObject receiver;
        QThread* taskThread = nullptr;
        QThread* callbackThread = nullptr;
        int value = 0;
        runThenCallback(
            &receiver,
            [&taskThread] {
                taskThread = QThread::currentThread();
                return 42;
            },
            [&](AsyncResult<int> result) {
                callbackThread = QThread::currentThread();
                value = result.get();
            });
        QTRY_COMPARE(value, 42);
        QVERIFY(taskThread != QThread::currentThread());
        QCOMPARE(callbackThread, QThread::currentThread());
    }

    // An exception of the task reaches the callback, and get() throws it there.
    void failureReachesCallback() {
        QObject receiver;
        bool called = false;
        QString text;
        runThenCallback(
            &receiver, []() -> void { throw std::runtime_error("disk gone"); },
            [&](AsyncResult<void> result) {
                called = true;
                QVERIFY(!result.ok());
                try {
                    result.get();
                } catch (const std::runtime_error& e) {
                    text = QString::fromUtf8(e.what());
                }
            });
        QTRY_VERIFY(called);
        QCOMPARE(text, QStringLiteral("disk gone"));
    }

    // A piece that drops its finished work destroys the receiver inside the
    // callback; the callback runs to its end, and the next task is heard.
    void callbackMayDestroyItsReceiver() {
        auto receiver = std::make_unique<QObject>();
        auto text = std::make_shared<QString>(QStringLiteral("kept"));
        QString seen;
        runThenCallback(
            receiver.get(), [] { return QStringLiteral("done"); },
            [&receiver, &seen, text](AsyncResult<QString> result) {
                receiver.reset();
                // What the callback holds outlives the receiver.
                seen = result.get() + QLatin1Char(' ') + *text;
            });
        QTRY_COMPARE(seen, QStringLiteral("done kept"));
        QVERIFY(!receiver);
        QObject next;
        bool heard = false;
        runThenCallback(
            &next, [] { return 2; }, [&heard](AsyncResult<int> r) { heard = r.get() == 2; });
        QTRY_VERIFY(heard);
    }

    // A receiver destroyed while the task works never hears of its result.
    void destroyedReceiverDropsResult() {
        QSemaphore release;
        auto receiver = std::make_unique<QObject>();
        bool called = false;
        auto future = runThenCallback(
            receiver.get(),
            [&release] {
                release.acquire();
                return 1;
            },
            [&called](AsyncResult<int>) { called = true; });
        receiver.reset();
        release.release();
        future.waitForFinished();
        // Whatever the finished signal queued has been delivered once the
        // event loop has run; the callback went with its receiver.
        QObject later;
        bool laterCalled = false;
        runThenCallback(
            &later, [] { return 0; }, [&laterCalled](AsyncResult<int>) { laterCalled = true; });
        QTRY_VERIFY(laterCalled);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestAsyncTask)
#include "tst_AsyncTask.moc"
