#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/harvest_database.h"

namespace tarvik::cli {

// Threads with a database connection each for the harvest's look-ups and stores: each piece of
// work runs on the first thread free, in the order given, and what follows it runs back on the
// thread that asked, so no database wait (a lock another program holds, a commit waiting on the
// server's disk) holds up the event loop that serves the lines. The threads, and so the
// connections, are as many as asked, however many printers give work at once.
class DatabaseWorker {
  public:
    using Open = std::function<std::unique_ptr<HarvestDatabase>(QString* error)>;
    // Runs on the worker's thread; returns what went wrong in Serbian, "" for nothing.
    using Work = std::function<QString(HarvestDatabase& database)>;
    // Runs on the asking thread with the work's error (or why the connection could not be
    // opened, the work then not run) and how long the work took, in nanoseconds.
    using Done = std::function<void(const QString& error, qint64 nanoseconds)>;

    // Each thread opens its connection when its first work comes.
    explicit DatabaseWorker(Open open, int threads = 1);
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;
    // The work under way ends first; work not begun is dropped, and nothing follows either.
    ~DatabaseWorker();

    void run(Work work, Done done);

  private:
    struct Task {
        Work work;
        Done done;
    };
    void serve();

    Open open_;
    // Lives on the asking thread: what follows the work is posted to it.
    QObject context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvik::cli
