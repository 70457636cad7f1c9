#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "store/harvest_batch.h"

namespace tarvik {

// What storing one printer's harvest did.
struct StoredHarvest {
    qint64 runId = 0;
    int reportsAdded = 0;
    int ticketsAdded = 0;
    // Numbers of the asked ranges the printer skipped.
    std::vector<int> reportGaps;
    std::vector<int> ticketGaps;
    // Numbers already held that the printer now reports differently (stored beside as
    // conflicts; the held record stays as it was).
    std::vector<int> reportConflicts;
    std::vector<int> ticketConflicts;
    // The printer's history the records went into (1 for the first; 0 when nothing was
    // stored). A printer whose numbering started again (its memory reset, a spare printer in the
    // vehicle) begins a new history beside the old ones: `newHistory` is then true, and
    // `historyBegan` is the day it began.
    int history = 0;
    bool newHistory = false;
    QDate historyBegan;
    // How many times the transaction was run again after a concurrent one made it fail.
    int retries = 0;
    // What a person must look at, stored with the run: gaps, conflicts, a new history, numbers
    // past what can be read, a pending amount.
    std::vector<RunAttention> attention;
};

// One printer as `harvest-status` lists it.
struct PrinterStatus {
    QString printer;
    QString port;
    QString note;
    // The last harvest run of the printer, whatever its outcome (invalid: none yet).
    QDateTime lastRun;
    QString lastOutcome;
    QString lastMessage;
    // The last run that stored the printer's harvest (invalid: none yet), and what a person
    // must look at after it.
    QDateTime lastCompleted;
    std::vector<RunAttention> attention;
    // The numbers held, the gaps and the conflicts are those of the printer's current history
    // (0: none yet): the newest of its histories, which began on `historyBegan`.
    int history = 0;
    QDate historyBegan;
    HeldNumbers held;
    // Gaps not filled since, and conflicts recorded, by number.
    std::vector<int> openReportGaps;
    std::vector<int> openTicketGaps;
    std::vector<int> reportConflicts;
    std::vector<int> ticketConflicts;
};

// The harvest database: SQLite (`sqlite:PATH`) or PostgreSQL (`postgresql://USER@HOST:PORT/DB`,
// `postgresql:///DB?host=/socket/folder`), through Qt SQL, with one schema that the program
// creates and migrates. Every write is one transaction, retried when a concurrent one made it
// fail to serialise.
class HarvestDatabase {
  public:
    virtual ~HarvestDatabase() = default;

    // Opens (creating and migrating as needed) the database the URL names; nothing and the
    // reason, in Serbian, when it cannot.
    static std::unique_ptr<HarvestDatabase> open(const QString& url, QString* error);
    // Opens an existing database for reading only (`status`; the writes fail), as a user who
    // may only read it: it creates nothing and migrates nothing (see openReader).
    static std::unique_ptr<HarvestDatabase> openForReading(const QString& url, QString* error);
    // The URL used when none is given: an SQLite file under the user's data folder.
    static QString defaultUrl();

    // The newest daily report and ticket held for the printer. A failed read gives zeros and
    // the reason in Serbian, a printer with nothing held yet zeros and an empty error text.
    virtual HeldNumbers held(const QString& printer, QString* error) = 0;
    // Stores a complete harvest in one transaction: the printer, the run (outcome "success"),
    // new records, gaps, conflicts, the state snapshot and the conductor totals. Empty error
    // text on success.
    virtual StoredHarvest store(const PrinterHarvest& harvest, QString* error) = 0;
    // Records a run that stored no records (a silent printer, an interruption): its outcome as
    // the command line names it ("no-reply", "interrupted", ...) and its message.
    virtual bool recordRun(const QString& printer, const QString& port, const QString& note,
                           const QDateTime& started, const QDateTime& ended, const QString& outcome,
                           const QString& message, QString* error) = 0;
    // Every printer the database knows, by name.
    virtual std::vector<PrinterStatus> status(QString* error) = 0;
    // Gives the printer named `from` the name `to` (both compared letter case aside), keeping
    // every history it holds. Refused, with the reason in Serbian, when no printer is named
    // `from` or another printer is named `to`.
    virtual bool rename(const QString& from, const QString& to, QString* error) = 0;
};

}  // namespace tarvik
