#pragma once

// The one way the program runs work off the window thread and hands its
// result back: runThenCallback runs task on a worker of pool and calls
// callback with its result on the thread of receiver (the window thread for
// any widget or window piece), through receiver's event loop. When receiver
// is destroyed first, the callback is dropped and the task's result with it,
// so a window piece never hears from work that outlived it. The callback may
// destroy receiver itself, as a piece does that drops its finished work.
//
// The task never touches a widget or the job; what it needs it takes by
// value. An exception that leaves the task reaches the callback in the
// AsyncResult; get() throws it again, inside the callback, where the window's
// error report shows it as it shows any handler's failure.
//
// A caller that may start a newer request before the older one ends keeps a
// request number of its own (or a cancel flag the task checks) and ignores
// results of requests nobody waits for any more: the newest request wins.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <utility>

namespace velkar {

// A task's value or the exception that left it.
template <typename T> struct AsyncResult {
    T value{};
    std::exception_ptr error;
    bool ok() const { return !error; }
    // The value, or the task's exception thrown again.
    const T& get() const {
        if (error)
            std::rethrow_exception(error);
        return value;
    }
};

template <> struct AsyncResult<void> {
    std::exception_ptr error;
    bool ok() const { return !error; }
    void get() const {
        if (error)
            std::rethrow_exception(error);
    }
};

namespace detail {

template <typename Task> using TaskValue = std::invoke_result_t<Task>;

template <typename Task> AsyncResult<TaskValue<Task>> runCatching(Task& task) {
    AsyncResult<TaskValue<Task>> result;
    try {
        if constexpr (std::is_void_v<TaskValue<Task>>)
            task();
        else
            result.value = task();
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

} // namespace detail

// Runs task on pool and then callback(AsyncResult<T>) on receiver's thread,
// from a QFutureWatcher owned by receiver: the callback runs as an ordinary
// handler of the event loop, so an exception it throws reaches the
// application's error report like any handler's. Returns the future of the
// task, for a caller that must wait for it (a destructor that may not leave a
// worker running, a test).
template <typename Task, typename Callback>
QFuture<AsyncResult<detail::TaskValue<Task>>>
runThenCallback(QObject* receiver, Task task, Callback callback,
                QThreadPool* pool = QThreadPool::globalInstance()) {
    using Result = AsyncResult<detail::TaskValue<Task>>;
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, callback = std::move(callback)]() mutable {
                         watcher->deleteLater();
                         callback(watcher->result());
                     });
    QFuture<Result> future = QtConcurrent::run(
        pool, [task = std::move(task)]() mutable { return detail::runCatching(task); });
    watcher->setFuture(future);
    return future;
}

} // namespace velkar
