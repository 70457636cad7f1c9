#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "cli/printer_job.h"
#include "store/harvest_database.h"

namespace tarvik::cli {

// The evening harvest of many printers into one database. Each printer's steps read its state,
// the daily reports and tickets the database does not hold yet, and the nine conductors'
// totals; once the printer has left service mode, all of it is stored in one transaction, or,
// when the printer failed, only its run is recorded.
class Harvest {
  public:
    // Opens a connection of its own for a store thread.
    using StoreDatabase = std::function<std::unique_ptr<HarvestDatabase>(QString* error)>;

    // Without `storeDatabase` every store runs at once on `database`; with it, each printer's
    // store runs on a thread of its own, so the other printers' lines never wait on the
    // database (a PostgreSQL commit waits on the server's disk).
    Harvest(HarvestDatabase& database, const QString& url, bool recheck,
            StoreDatabase storeDatabase = {});
    Harvest(const Harvest&) = delete;
    Harvest& operator=(const Harvest&) = delete;
    // Waits for the stores still running.
    ~Harvest();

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
                                     Status status, const QString& message);
    void apply(PrinterJob& job, const StoreResult& result);

    HarvestDatabase& database_;
    QString url_;
    bool recheck_;
    StoreDatabase storeDatabase_;
    // Context of the results posted back from the store threads.
    QObject context_;
    std::vector<std::thread> stores_;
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
