/*
 * Hands database work from the asking thread to a pool and brings each outcome back through the Qt
 * event loop. run() queues a task under the mutex; a thread in serve() takes the oldest one, runs
 * it on its own connection and posts the callback to context_. Callbacks therefore need an event
 * loop running on the asking thread.
 */
#include "cli/database_worker.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace tarvik::cli {

DatabaseWorker::DatabaseWorker(Open open, int threads) : open_(std::move(open)) {
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { serve(); });
    }
}

DatabaseWorker::~DatabaseWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        // Joining here keeps context_ alive for a task still running; a callback already posted
        // but not delivered is discarded with context_.
        thread.join();
    }
}

void DatabaseWorker::run(Work work, Done done) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back({std::move(work), std::move(done)});
    }
    wake_.notify_one();
}

void DatabaseWorker::serve() {
    // Made, used and closed on this thread only, as Qt SQL requires.
    std::unique_ptr<HarvestDatabase> database;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        QElapsedTimer timer;
        timer.start();
        QString error;
        // A failed open leaves the pointer null, so the next task on this thread tries again.
        if (!database) {
            database = open_(&error);
        }
        if (database) {
            error = task.work(*database);
        }
        QMetaObject::invokeMethod(
            &context_,
            [done = std::move(task.done), error, nanoseconds = timer.nsecsElapsed()] {
                done(error, nanoseconds);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace tarvik::cli
