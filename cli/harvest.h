#pragma once

#include <QString>
#include <map>
#include <memory>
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
    Harvest(HarvestDatabase& database, const QString& url, bool recheck);

    // The steps of one printer's harvest (after the port is open and service mode entered).
    std::vector<Step> steps(PrinterJob& job);
    // Stores what the finished job read, or records its run when it failed. A store that fails
    // fails the job.
    void finished(PrinterJob& job);
    // The database's URL without its password.
    const QString& url() const { return url_; }

  private:
    HarvestDatabase& database_;
    QString url_;
    bool recheck_;
    std::map<const PrinterJob*, std::shared_ptr<PrinterHarvest>> harvests_;
    // Time spent in the database for each printer, in nanoseconds.
    std::map<const PrinterJob*, qint64> databaseTime_;
};

// The URL without its password, for messages and output.
QString urlWithoutSecret(const QString& url);

}  // namespace tarvik::cli
