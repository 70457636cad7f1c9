#include "cli/harvest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include "cli/attention.h"
#include "cli/commands.h"
#include "cli/harvest_plan.h"
#include "cli/run_report.h"
#include "records/conductors.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarvik::cli {

namespace {

// The outcome of a printer whose harvest the database could not take.
constexpr const char* DatabaseOutcome = "database";

template <typename Record>
int lastNumber(const std::vector<Record>& records) {
    return records.empty() ? 0 : records.back().number;
}

// The records of one walk step, kept across the walks that a refusal cut short.
struct WalkRecords {
    std::vector<DailyReportRecord> reports;
    std::vector<TicketRecord> tickets;
};

// The number the walk's request in flight asks for: one after the last record the walk read
// since it started, or the first of its range.
int walkedTo(PrinterJob& job, bool reports) {
    const MainForm& form = job.form();
    const int last = reports ? lastNumber(form.dailyReports.records())
                             : lastNumber(form.ticketHistory.records());
    if (last > 0) {
        return last + 1;
    }
    return (reports ? form.dailyReports.walk() : form.ticketHistory.walk()).rangeStart();
}

// The records the walk read since it started, added to those kept from before.
void keepWalked(PrinterJob& job, bool reports, WalkRecords& kept) {
    const MainForm& form = job.form();
    if (reports) {
        kept.reports.insert(kept.reports.end(), form.dailyReports.records().begin(),
                            form.dailyReports.records().end());
    } else {
        kept.tickets.insert(kept.tickets.end(), form.ticketHistory.records().begin(),
                            form.ticketHistory.records().end());
    }
}

void startWalk(PrinterJob& job, bool reports, int from, int to) {
    MainWindowState& w = job.w();
    (reports ? w.BNum : w.TNum).setText(QString::number(from));
    (reports ? w.BNumDo : w.TNumDo).setText(QString::number(to));
    job.press(reports ? w.BtnBlockGet : w.BtnTicketGet);
}

// A walk of daily reports or tickets over a range; nothing to read when it is empty. `take`
// has the records read (and may take them). A walk the printer refuses with "try again" goes on
// from the record refused, keeping what it read before.
Step walkStep(bool reports, std::function<NumberRange()> range,
              std::function<void(WalkRecords&)> take) {
    auto kept = std::make_shared<WalkRecords>();
    Step step{reports ? QStringLiteral("reports") : QStringLiteral("tickets"), 0,
              [reports, range, kept](PrinterJob& job) {
                  *kept = {};
                  const NumberRange r = range();
                  if (r.empty()) {
                      return;
                  }
                  job.expect(r.to - r.from + 1);
                  startWalk(job, reports, r.from, r.to);
              },
              [reports, range, take, kept](PrinterJob& job) {
                  const NumberRange r = range();
                  if (!r.empty() && readoutEnded(job, reports, r.to)) {
                      keepWalked(job, reports, *kept);
                      take(*kept);
                      // The walk is over: its records are kept here, not in the form as well.
                      if (reports) {
                          job.form().dailyReports.releaseRecords();
                      } else {
                          job.form().ticketHistory.releaseRecords();
                      }
                  }
              }};
    // A walk that the printer ends with a number after the range is complete; the numbers it
    // did not answer with are gaps.
    step.judgesFailure = true;
    step.again = [reports, range, kept](PrinterJob& job) {
        const int next = walkedTo(job, reports);
        keepWalked(job, reports, *kept);
        startWalk(job, reports, next, range().to);
    };
    step.asked = [reports](PrinterJob& job) {
        return (reports ? QStringLiteral("izvestaj %1") : QStringLiteral("karta %1"))
            .arg(walkedTo(job, reports));
    };
    return step;
}

// What a harvest knows of one printer beside what it read: what the database held, and the
// earlier numbers it reads when the printer no longer holds the last ones held.
struct HarvestWalks {
    HeldNumbers held;
    NumberRange earlierReports;
    NumberRange earlierTickets;
};

// The walks of the planned ranges; then, when the printer holds the last report or ticket held
// otherwise, the walks of both kinds from number 1 up to where the first ones began.
void addWalks(std::vector<Step>& steps, std::shared_ptr<PrinterHarvest> harvest,
              std::shared_ptr<HarvestWalks> walks) {
    steps.push_back(walkStep(
        true, [harvest] { return harvest->reportRange; },
        [harvest](WalkRecords& read) { harvest->reports = std::move(read.reports); }));
    steps.push_back(walkStep(
        false, [harvest] { return harvest->ticketRange; },
        [harvest](WalkRecords& read) { harvest->tickets = std::move(read.tickets); }));
    steps.push_back({QStringLiteral("compare"), 0, [harvest, walks](PrinterJob& job) {
                         const QString note =
                             overlapDifference(walks->held, harvest->reports, harvest->tickets);
                         if (note.isEmpty()) {
                             return;
                         }
                         job.note(note);
                         harvest->notes << note;
                         walks->earlierReports = {1, harvest->reportRange.from - 1};
                         walks->earlierTickets = {1, harvest->ticketRange.from - 1};
                         harvest->reportRange.from = 1;
                         harvest->ticketRange.from = 1;
                     }});
    steps.push_back(walkStep(
        true, [walks] { return walks->earlierReports; },
        [harvest](WalkRecords& read) {
            harvest->reports.insert(harvest->reports.begin(), read.reports.begin(),
                                    read.reports.end());
        }));
    steps.push_back(walkStep(
        false, [walks] { return walks->earlierTickets; },
        [harvest](WalkRecords& read) {
            harvest->tickets.insert(harvest->tickets.begin(), read.tickets.begin(),
                                    read.tickets.end());
        }));
}

Step totalsStep(int conductor, std::shared_ptr<PrinterHarvest> harvest) {
    Step step{QStringLiteral("totals"), 1,
              [conductor](PrinterJob& job) {
                  job.w().ONum.setText(QString::number(conductor));
                  job.press(job.w().BtnReadOp);
              },
              [harvest](PrinterJob& job) {
                  const auto& totals = job.form().currentState.totals();
                  if (!totals) {
                      job.fail(Refused, QStringLiteral("uredjaj nije poslao zbirove konduktera"));
                      return;
                  }
                  harvest->conductors.push_back(*totals);
              }};
    step.again = step.act;
    step.asked = [conductor](PrinterJob&) {
        return QStringLiteral("zbirovi konduktera %1").arg(conductor);
    };
    return step;
}

Step stateStep(std::shared_ptr<PrinterHarvest> harvest) {
    Step step{QStringLiteral("state"), 2, [](PrinterJob& j) { j.press(j.w().BtnGetCurent); },
              [harvest](PrinterJob& j) {
                  const auto& state = j.form().currentState.snapshot();
                  if (!state) {
                      j.fail(Refused, QStringLiteral("uredjaj nije poslao trenutno stanje"));
                      return;
                  }
                  harvest->state = *state;
                  harvest->amountPending = j.restricted();
              }};
    step.again = step.act;
    step.asked = [](PrinterJob&) { return QStringLiteral("trenutno stanje"); };
    return step;
}

}  // namespace

Harvest::Harvest(HarvestDatabase& database, const QString& url, bool recheck,
                 StoreDatabase storeDatabase)
    : database_(database),
      url_(urlWithoutSecret(url)),
      recheck_(recheck),
      storeDatabase_(std::move(storeDatabase)) {
    if (storeDatabase_) {
        lookups_ = std::make_unique<DatabaseWorker>(storeDatabase_);
        stores_ = std::make_unique<DatabaseWorker>(storeDatabase_, storeThreads(url));
    }
    runClock_.start();
#ifdef __GLIBC__
    // The stores run on threads of their own, and glibc would give each thread a heap of its
    // own that keeps its peak once its stores are done. Four heaps serve the lines and every
    // store: with two, PostgreSQL's stores, which run side by side, waited on each other's
    // allocations.
    mallopt(M_ARENA_MAX, 4);
#endif
}

// With look-ups of 30 ms, the last line work ended at 5000 ms and the last store applied at 5120
// ms, this gives 150. While the latest store is still pending the difference can be negative,
// hence the floor of 0.
qint64 Harvest::waitedMs() const {
    return (lookupNs_ + std::max<qint64>(0, lastStoredNs_ - lastLineEndNs_)) / 1000000;
}

void Harvest::lookUp(PrinterJob& job, DatabaseWorker::Work work) {
    job.awaitWork();
    auto done = [this, &job](const QString& error, qint64 nanoseconds) {
        databaseTime_[&job] += nanoseconds;
        lookupNs_ += nanoseconds;
        if (!error.isEmpty()) {
            job.fail(Refused, error, DatabaseOutcome);
            return;
        }
        job.workDone();
    };
    if (!lookups_) {
        QElapsedTimer timer;
        timer.start();
        const QString error = work(database_);
        done(error, timer.nsecsElapsed());
        return;
    }
    lookups_->run(std::move(work), std::move(done));
}

std::vector<Step> Harvest::steps(PrinterJob& job) {
    auto harvest = std::make_shared<PrinterHarvest>();
    harvest->printer = job.label();
    harvest->port = job.portName();
    harvest->note = job.fleetNote();
    harvest->started = QDateTime::currentDateTimeUtc();
    harvests_[&job] = harvest;
    auto walks = std::make_shared<HarvestWalks>();
    std::vector<Step> steps;
    steps.push_back(stateStep(harvest));
    // What the database holds is looked up off the event loop, the other lines going on.
    steps.push_back({QStringLiteral("plan"), 0,
                     [this, harvest, walks](PrinterJob& j) {
                         lookUp(j, [printer = harvest->printer, walks](HarvestDatabase& database) {
                             QString error;
                             walks->held = database.held(printer, &error);
                             return error;
                         });
                     },
                     [this, harvest, walks](PrinterJob& j) {
                         HarvestPlan plan = planHarvest(harvest->state, walks->held, recheck_);
                         harvest->reportRange = plan.reports;
                         harvest->ticketRange = plan.tickets;
                         for (const QString& note : plan.notes) {
                             j.note(note);
                         }
                         harvest->notes = std::move(plan.notes);
                     }});
    addWalks(steps, harvest, walks);
    for (int conductor = 1; conductor <= Conductors::ConductorCount; ++conductor) {
        steps.push_back(totalsStep(conductor, harvest));
    }
    return steps;
}

Harvest::StoreResult Harvest::storeOrRecord(HarvestDatabase& database,
                                            const PrinterHarvest& harvest, Status status,
                                            const QString& outcome, const QString& message) {
    StoreResult result;
    QElapsedTimer timer;
    timer.start();
    if (status == Success) {
        result.stored = database.store(harvest, &result.storeError);
        if (result.storeError.isEmpty()) {
            result.nanoseconds = timer.nsecsElapsed();
            return result;
        }
    }
    // Nothing of a failed printer is stored but its run; a database that fails here too is
    // said beside the printer's own failure.
    const bool storeFailed = !result.storeError.isEmpty();
    database.recordRun(harvest.printer, harvest.port, harvest.note, harvest.started, harvest.ended,
                       storeFailed ? QLatin1String(DatabaseOutcome) : outcome,
                       storeFailed ? result.storeError : message, &result.runError);
    result.stored = {};
    result.nanoseconds = timer.nsecsElapsed();
    return result;
}

void Harvest::finished(PrinterJob& job, std::function<void()> done) {
    const std::shared_ptr<PrinterHarvest> harvest = harvests_[&job];
    harvest->ended = QDateTime::currentDateTimeUtc();
    lastLineEndNs_ = std::max(lastLineEndNs_, runClock_.nsecsElapsed());
    const Status status = job.status();
    const QString outcome = job.outcome();
    const QString message = job.message();
    if (!stores_) {
        apply(job, storeOrRecord(database_, *harvest, status, outcome, message));
        done();
        return;
    }
    auto result = std::make_shared<StoreResult>();
    stores_->run(
        [result, harvest, status, outcome, message](HarvestDatabase& database) {
            *result = storeOrRecord(database, *harvest, status, outcome, message);
            return QString();
        },
        [this, &job, result, done = std::move(done)](const QString& openError, qint64) {
            // A connection that could not be opened stored nothing, not even the run.
            if (!openError.isEmpty()) {
                result->storeError = openError;
            }
            apply(job, *result);
            done();
        });
}

void Harvest::apply(PrinterJob& job, const StoreResult& result) {
    lastStoredNs_ = std::max(lastStoredNs_, runClock_.nsecsElapsed());
    if (!result.storeError.isEmpty() && job.status() == Success) {
        job.fail(Refused, result.storeError, DatabaseOutcome);
    }
    if (!result.runError.isEmpty()) {
        job.note(result.runError);
    }
    const StoredHarvest& stored = result.stored;
    if (!stored.attention.empty()) {
        job.needsAttention(attentionText(stored.attention));
    }
    databaseTime_[&job] += result.nanoseconds;
    const bool ended = job.status() == Success || job.status() == NeedsAttention;
    job.setResult(
        ended ? QStringLiteral("u bazu: izvestaji +%1, karte +%2")
                    .arg(stored.reportsAdded)
                    .arg(stored.ticketsAdded)
              : QString(),
        {{QStringLiteral("database"), url_},
         {QStringLiteral("reports_added"), stored.reportsAdded},
         {QStringLiteral("tickets_added"), stored.ticketsAdded},
         {QStringLiteral("report_gaps"), numbersJson(stored.reportGaps)},
         {QStringLiteral("ticket_gaps"), numbersJson(stored.ticketGaps)},
         {QStringLiteral("report_conflicts"), numbersJson(stored.reportConflicts)},
         {QStringLiteral("ticket_conflicts"), numbersJson(stored.ticketConflicts)},
         {QStringLiteral("history"), stored.history},
         {QStringLiteral("new_history"), stored.newHistory},
         {QStringLiteral("history_began"),
          stored.historyBegan.isValid() ? QJsonValue(stored.historyBegan.toString(Qt::ISODate))
                                        : QJsonValue()},
         {QStringLiteral("attention"), attentionJson(stored.attention)},
         {QStringLiteral("database_ms"), static_cast<double>(databaseTime_[&job]) / 1e6},
         {QStringLiteral("database_retries"), stored.retries}});
}

QString urlWithoutSecret(const QString& url) {
    // Covers both the postgres and postgresql schemes; other texts, such as a file path, are
    // returned unchanged.
    if (!url.startsWith(QStringLiteral("postgres"))) {
        return url;
    }
    QUrl parsed(url);
    parsed.setPassword(QString());
    QUrlQuery query(parsed);
    // A PostgreSQL URL can carry the password as a query parameter as well as beside the user
    // name, so both places are cleared.
    query.removeAllQueryItems(QStringLiteral("password"));
    parsed.setQuery(query);
    return parsed.toString();
}

}  // namespace tarvik::cli
