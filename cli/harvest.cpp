#include "cli/harvest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include "cli/commands.h"
#include "cli/harvest_plan.h"
#include "cli/run_report.h"
#include "records/conductors.h"

namespace tarvik::cli {

namespace {

// "izvestaji 5-7, karte 12", the kinds that have numbers only.
QString kindsText(const std::vector<int>& reports, const std::vector<int>& tickets) {
    QStringList kinds;
    if (!reports.empty()) {
        kinds << QStringLiteral("izvestaji ") + numberList(reports);
    }
    if (!tickets.empty()) {
        kinds << QStringLiteral("karte ") + numberList(tickets);
    }
    return kinds.join(QStringLiteral(", "));
}

QString summaryOf(const StoredHarvest& stored) {
    QString text = QStringLiteral("u bazu: izvestaji +%1, karte +%2")
                       .arg(stored.reportsAdded)
                       .arg(stored.ticketsAdded);
    if (const QString gaps = kindsText(stored.reportGaps, stored.ticketGaps); !gaps.isEmpty()) {
        text += QStringLiteral("; praznine: ") + gaps;
    }
    if (const QString conflicts = kindsText(stored.reportConflicts, stored.ticketConflicts);
        !conflicts.isEmpty()) {
        text += QStringLiteral("; sukobi: ") + conflicts;
    }
    if (stored.newHistory) {
        text += QStringLiteral("; nova istorija %1 od %2")
                    .arg(stored.history)
                    .arg(stored.historyBegan.toString(Qt::ISODate));
    }
    return text;
}

// What a harvest knows of one printer beside what it read: what the database held, and the
// earlier numbers it reads when the printer no longer holds the last ones held.
struct HarvestWalks {
    HeldNumbers held;
    NumberRange earlierReports;
    NumberRange earlierTickets;
};

// A walk of daily reports or tickets over a range; nothing to read when it is empty. `take`
// has the records read.
Step walkStep(bool reports, std::function<NumberRange()> range,
              std::function<void(PrinterJob&)> take) {
    Step step{reports ? QStringLiteral("reports") : QStringLiteral("tickets"), 0,
              [reports, range](PrinterJob& job) {
                  const NumberRange r = range();
                  if (r.empty()) {
                      return;
                  }
                  MainWindowState& w = job.w();
                  job.expect(r.to - r.from + 1);
                  (reports ? w.BNum : w.TNum).setText(QString::number(r.from));
                  (reports ? w.BNumDo : w.TNumDo).setText(QString::number(r.to));
                  job.click(reports ? w.BtnBlockGet : w.BtnTicketGet);
              },
              [reports, range, take](PrinterJob& job) {
                  const NumberRange r = range();
                  if (!r.empty() && readoutEnded(job, reports, r.to)) {
                      take(job);
                  }
              }};
    // A walk that the printer ends with a number after the range is complete; the numbers it
    // did not answer with are gaps.
    step.judgesFailure = true;
    return step;
}

// The walks of the planned ranges; then, when the printer holds the last report or ticket held
// otherwise, the walks of both kinds from number 1 up to where the first ones began.
void addWalks(std::vector<Step>& steps, std::shared_ptr<PrinterHarvest> harvest,
              std::shared_ptr<HarvestWalks> walks) {
    steps.push_back(walkStep(
        true, [harvest] { return harvest->reportRange; },
        [harvest](PrinterJob& job) { harvest->reports = job.form().dailyReports.records(); }));
    steps.push_back(walkStep(
        false, [harvest] { return harvest->ticketRange; },
        [harvest](PrinterJob& job) { harvest->tickets = job.form().ticketHistory.records(); }));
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
        [harvest](PrinterJob& job) {
            const auto& earlier = job.form().dailyReports.records();
            harvest->reports.insert(harvest->reports.begin(), earlier.begin(), earlier.end());
        }));
    steps.push_back(walkStep(
        false, [walks] { return walks->earlierTickets; },
        [harvest](PrinterJob& job) {
            const auto& earlier = job.form().ticketHistory.records();
            harvest->tickets.insert(harvest->tickets.begin(), earlier.begin(), earlier.end());
        }));
}

Step totalsStep(int conductor, std::shared_ptr<PrinterHarvest> harvest) {
    return {QStringLiteral("totals"), 1,
            [conductor](PrinterJob& job) {
                job.w().ONum.setText(QString::number(conductor));
                job.click(job.w().BtnReadOp);
            },
            [harvest](PrinterJob& job) {
                const auto& totals = job.form().currentState.totals();
                if (!totals) {
                    job.fail(Refused, QStringLiteral("uredjaj nije poslao zbirove konduktera"));
                    return;
                }
                harvest->conductors.push_back(*totals);
            }};
}

}  // namespace

Harvest::Harvest(HarvestDatabase& database, const QString& url, bool recheck,
                 StoreDatabase storeDatabase)
    : database_(database),
      url_(urlWithoutSecret(url)),
      recheck_(recheck),
      storeDatabase_(std::move(storeDatabase)) {
    runClock_.start();
}

Harvest::~Harvest() {
    for (std::thread& store : stores_) {
        store.join();
    }
}

qint64 Harvest::waitedMs() const {
    return (lookupNs_ + std::max<qint64>(0, lastStoredNs_ - lastLineEndNs_)) / 1000000;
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
    steps.push_back({QStringLiteral("state"), 2, [](PrinterJob& j) { j.click(j.w().BtnGetCurent); },
                     [this, harvest, walks](PrinterJob& j) {
                         const auto& state = j.form().currentState.snapshot();
                         if (!state) {
                             j.fail(Refused, QStringLiteral("uredjaj nije poslao trenutno stanje"));
                             return;
                         }
                         harvest->state = *state;
                         QElapsedTimer timer;
                         timer.start();
                         QString error;
                         const HeldNumbers held = database_.held(harvest->printer, &error);
                         databaseTime_[&j] += timer.nsecsElapsed();
                         lookupNs_ += timer.nsecsElapsed();
                         if (!error.isEmpty()) {
                             j.fail(Refused, error);
                             return;
                         }
                         walks->held = held;
                         HarvestPlan plan = planHarvest(*state, held, recheck_);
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
                                            const QString& message) {
    StoreResult result;
    QElapsedTimer timer;
    timer.start();
    if (status == Success) {
        result.stored = database.store(harvest, &result.storeError);
        if (result.storeError.isEmpty()) {
            result.nanoseconds = timer.nsecsElapsed();
            return result;
        }
        status = Refused;
    }
    // Nothing of a failed printer is stored but its run; a database that fails here too is
    // said beside the printer's own failure.
    database.recordRun(harvest.printer, harvest.port, harvest.note, harvest.started, harvest.ended,
                       QLatin1String(outcomeName(status)),
                       result.storeError.isEmpty() ? message : result.storeError, &result.runError);
    result.stored = {};
    result.nanoseconds = timer.nsecsElapsed();
    return result;
}

void Harvest::finished(PrinterJob& job, std::function<void()> done) {
    const std::shared_ptr<PrinterHarvest> harvest = harvests_[&job];
    harvest->ended = QDateTime::currentDateTimeUtc();
    lastLineEndNs_ = std::max(lastLineEndNs_, runClock_.nsecsElapsed());
    const Status status = job.status();
    const QString message = job.message();
    if (!storeDatabase_) {
        apply(job, storeOrRecord(database_, *harvest, status, message));
        done();
        return;
    }
    stores_.emplace_back([this, &job, harvest, status, message, done = std::move(done)] {
        StoreResult result;
        QString openError;
        if (std::unique_ptr<HarvestDatabase> database = storeDatabase_(&openError)) {
            result = storeOrRecord(*database, *harvest, status, message);
        } else {
            result.storeError = openError;
        }
        QMetaObject::invokeMethod(
            &context_,
            [this, &job, result, done] {
                apply(job, result);
                done();
            },
            Qt::QueuedConnection);
    });
}

void Harvest::apply(PrinterJob& job, const StoreResult& result) {
    lastStoredNs_ = std::max(lastStoredNs_, runClock_.nsecsElapsed());
    if (!result.storeError.isEmpty() && job.status() == Success) {
        job.fail(Refused, result.storeError);
    }
    if (!result.runError.isEmpty()) {
        job.note(result.runError);
    }
    databaseTime_[&job] += result.nanoseconds;
    const StoredHarvest& stored = result.stored;
    job.setResult(
        job.status() == Success ? summaryOf(stored) : QString(),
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
         {QStringLiteral("database_ms"), static_cast<double>(databaseTime_[&job]) / 1e6}});
}

QString urlWithoutSecret(const QString& url) {
    if (!url.startsWith(QStringLiteral("postgres"))) {
        return url;
    }
    QUrl parsed(url);
    parsed.setPassword(QString());
    QUrlQuery query(parsed);
    query.removeAllQueryItems(QStringLiteral("password"));
    parsed.setQuery(query);
    return parsed.toString();
}

}  // namespace tarvik::cli
