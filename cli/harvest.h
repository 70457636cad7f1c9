#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "cli/database_worker.h"
#include "cli/printer_job.h"
#include "store/harvest_database.h"

namespace tarvik::cli {

// The evening harvest of many printers into one database. Each printer's steps read its state
// (also in restricted service mode, while an amount is pending), the daily reports and tickets
// the database does not hold yet, and the nine conductors' totals; once the printer has left
// service mode, all of it is stored in one transaction, or, when the printer failed, only its
// run is recorded. A stored harvest that needs a person to look at it (gaps, conflicts, ...)
// ends with the status NeedsAttention.
class Harvest {
  public:
    // Opens a connection of its own for a look-up or store thread.
    using StoreDatabase = std::function<std::unique_ptr<HarvestDatabase>(QString* error)>;

    // Without `storeDatabase` every look-up and store runs at once on `database`; with it, the
    // look-ups of what the database holds run in turn on a thread of their own and the stores
    // on a few threads of their own (storeThreads), each with its connection, so no line
    // ever waits on the database (a lock, a PostgreSQL commit waiting on the server's disk) and
    // a depot of hundreds of printers takes no more of the server's connections than that.
    Harvest(HarvestDatabase& database, const QString& url, bool recheck,
            StoreDatabase storeDatabase = {});
    Harvest(const Harvest&) = delete;
    Harvest& operator=(const Harvest&) = delete;
    // The stores in the order the printers finished, this many at once. Printers' stores do
    // not wait for each other (a store locks its own printer's row only), so a few connections
    // keep the server as busy as it gets; the rest wait their turn in the program, not on the
    // server's locks or its limit of connections.
    static constexpr int StoreConnections = 8;
    // SQLite takes one writer at a time: more store threads would only wait on its lock, each
    // with a connection that holds a page cache of its own (64 printers: 151 MiB at the peak
    // instead of 54, and no sooner stored).
    static int storeThreads(const QString& url) {
        return url.startsWith(QStringLiteral("sqlite:")) ? 1 : StoreConnections;
    }

    // The steps of one printer's harvest (after the port is open and service mode entered).
    std::vector<Step> steps(PrinterJob& job);
    // Stores what the finished job read, or records its run when it failed, then calls `done`
    // on this thread. A store that fails fails the job.
    void finished(PrinterJob& job, std::function<void()> done);
    // The database's URL without its password.
    const QString& url() const { return url_; }
    // How long the run waited on the database: the look-ups of what is held, and the stores
    // that ended after the last printer's line work.
    qint64 waitedMs() const;

  private:
    struct StoreResult {
        StoredHarvest stored;
        QString storeError;
        QString runError;
        qint64 nanoseconds = 0;
    };
    static StoreResult storeOrRecord(HarvestDatabase& database, const PrinterHarvest& harvest,
                                     Status status, const QString& outcome, const QString& message);
    void apply(PrinterJob& job, const StoreResult& result);
    // Runs `work` off the event loop while the job's running step waits; the step then ends, or
    // the job fails as a database failure with the work's error.
    void lookUp(PrinterJob& job, DatabaseWorker::Work work);

    HarvestDatabase& database_;
    QString url_;
    bool recheck_;
    StoreDatabase storeDatabase_;
    std::unique_ptr<DatabaseWorker> lookups_;
    std::unique_ptr<DatabaseWorker> stores_;
    std::map<const PrinterJob*, std::shared_ptr<PrinterHarvest>> harvests_;
    // Time spent in the database for each printer, in nanoseconds.
    std::map<const PrinterJob*, qint64> databaseTime_;
    QElapsedTimer runClock_;
    qint64 lookupNs_ = 0;
    qint64 lastLineEndNs_ = 0;
    qint64 lastStoredNs_ = 0;
};

// The URL without its password, for messages and output.
QString urlWithoutSecret(const QString& url);

}  // namespace tarvik::cli
