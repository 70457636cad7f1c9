#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "store/harvest_database.h"

namespace tarvik::cli {

// A thread with a database connection of its own for the harvest's look-ups: each piece of
// work runs there in turn, and what follows it runs back on the thread that asked, so no
// database wait (a lock another program holds) holds up the event loop that serves the lines.
class DatabaseWorker {
  public:
    using Open = std::function<std::unique_ptr<HarvestDatabase>(QString* error)>;
    // Runs on the worker's thread; returns what went wrong in Serbian, "" for nothing.
    using Work = std::function<QString(HarvestDatabase& database)>;
    // Runs on the asking thread with the work's error (or why the connection could not be
    // opened, the work then not run) and how long the work took, in nanoseconds.
    using Done = std::function<void(const QString& error, qint64 nanoseconds)>;

    // The connection is opened on the worker's thread, when the first work comes.
    explicit DatabaseWorker(Open open);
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
    std::thread thread_;
};

}  // namespace tarvik::cli
