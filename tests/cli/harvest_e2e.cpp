/*
 * Drives the harvest program against simulated printers and compares the database with what the
 * simulators saved. A NamedPrinter writes its history to a state file and starts a simulator on
 * it; harvest passes the printers' ports to the program, and its JSON records are looked up by
 * printer. The stored rows are then read from the database and held against the state file as it
 * stands at that moment, not against the history the test began with.
 */
#include "tests/cli/harvest_e2e.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

namespace tarvik::testing {

namespace {

// A stamp's reading as the database shows it as text; nothing when it makes no valid moment.
std::optional<QString> momentText(const RawStamp& stamp) {
    const std::optional<QDateTime> moment = stamp.moment();
    return moment ? std::optional<QString>(moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                  : std::nullopt;
}

// Each saved record is stored as it is, with its stamp's reading; a few wrong ones are named.
template <typename Record>
void expectEach(const char* kind, const std::map<int, Record>& saved,
                const std::map<int, Record>& stored, std::map<int, std::optional<QString>>& moments,
                int& wrong) {
    // Only the saved records are walked, so a stored record that was never saved is noticed by the
    // caller's comparison of sizes. Looking up moments[n] adds an empty entry for a missing
    // number, which is why the map is not const.
    for (const auto& [n, record] : saved) {
        const auto at = stored.find(n);
        if (at == stored.end() || !(at->second == record) ||
            moments[n] != momentText(record.stamp)) {
            ADD_FAILURE() << kind << " " << n;
            // The count is shared by reports and tickets, so a wholly wrong store names a handful
            // of records instead of thousands.
            if (++wrong > 5) {
                return;
            }
        }
    }
}

}  // namespace

NamedPrinter::NamedPrinter(const QTemporaryDir& dir, const QString& name, PrinterHistory history,
                           QStringList options, const QString& folder)
    : name(name),
      history(std::move(history)),
      link_(dir.filePath(folder + QLatin1Char('/') + name)),
      state_(dir.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".state"))),
      options_(std::move(options)) {
    // The state file and the link both lie in this folder, so it must exist before the simulator
    // starts.
    QDir().mkpath(dir.filePath(folder));
    start();
}

// The state file is written from history each time, so a restarted printer holds the history as
// the test has it then.
void NamedPrinter::start() {
    ASSERT_TRUE(writeStateFile(state_, history));
    // The new simulator is built before the old object is destroyed, and both use the same link
    // and state file; restart therefore stops the old one first.
    sim_ = std::make_unique<SimulatorProcess>(options_ +
                                              QStringList{"--state", state_, "--link", link_});
    ASSERT_FALSE(sim_->portName().isEmpty()) << sim_->error().toStdString();
}

PrinterHistory NamedPrinter::saved() const {
    QString error;
    const std::optional<PrinterHistory> h = savedHistory(state_, error);
    EXPECT_TRUE(h.has_value()) << error.toStdString();
    return h.value_or(PrinterHistory{});
}

QStringList harvestArguments(const Printers& printers, const QString& url,
                             const QStringList& extra) {
    QStringList args;
    for (const NamedPrinter* p : printers) {
        // The ports go before the harvest command and the extra arguments after it.
        args << "--port" << p->port();
    }
    return args + QStringList{"--json", "harvest", "--db", url} + extra;
}

CliRun harvest(const Printers& printers, const QString& url, const QStringList& extra) {
    return runCli(harvestArguments(printers, url, extra), 240000);
}

std::map<QString, QJsonObject> recordsByPrinter(const CliRun& run) {
    std::map<QString, QJsonObject> byName;
    for (const QJsonObject& r : jsonRecords(run.out)) {
        // A second record with the same label would replace the first.
        byName[r.value("label").toString()] = r;
    }
    return byName;
}

std::vector<int> numbers(const QJsonValue& value) {
    std::vector<int> list;
    for (const QJsonValue& item : value.toArray()) {
        list.push_back(item.toInt());
    }
    return list;
}

StoredRows rowsOf(const QString& url, const QString& printer, int history) {
    QString error;
    std::optional<StoredRows> rows = storedRows(url, printer, error, history);
    EXPECT_TRUE(rows.has_value()) << error.toStdString();
    return rows.value_or(StoredRows{});
}

void expectRecordsAsSaved(const QString& url, const QString& printer, const PrinterHistory& saved,
                          int history) {
    SCOPED_TRACE(printer.toStdString() + " history " + std::to_string(history));
    StoredRows rows = rowsOf(url, printer, history);
    EXPECT_EQ(rows.reports.size(), saved.reports.size());
    EXPECT_EQ(rows.tickets.size(), saved.tickets.size());
    // One count for both kinds, as expectEach limits its messages by it.
    int wrong = 0;
    expectEach("report", saved.reports, rows.reports, rows.reportMoments, wrong);
    expectEach("ticket", saved.tickets, rows.tickets, rows.ticketMoments, wrong);
    // The maps hold one record per number, so a record stored twice shows only in the count of
    // rows.
    EXPECT_EQ(rows.reportRows, static_cast<int>(saved.reports.size())) << "no duplicate";
    EXPECT_EQ(rows.ticketRows, static_cast<int>(saved.tickets.size())) << "no duplicate";
}

void expectStoredAsSaved(const QString& url, const NamedPrinter& printer, int history) {
    const PrinterHistory saved = printer.saved();
    expectRecordsAsSaved(url, printer.name, saved, history);
    const StoredRows rows = rowsOf(url, printer.name, history);
    EXPECT_EQ(rows.state, saved.state) << printer.name.toStdString();
    EXPECT_EQ(rows.conductors, saved.conductors) << printer.name.toStdString();
}

void expectStoredAsSaved(const QString& url, const Printers& printers) {
    for (const NamedPrinter* p : printers) {
        expectStoredAsSaved(url, *p);
    }
}

void expectAdded(const std::map<QString, QJsonObject>& records, const QString& printer, int reports,
                 int tickets) {
    SCOPED_TRACE(printer.toStdString());
    // Asserted, because at() below would throw for a printer without a record.
    ASSERT_EQ(records.count(printer), 1u);
    const QJsonObject& r = records.at(printer);
    EXPECT_EQ(r.value("outcome").toString(), QStringLiteral("success"))
        << r.value("message").toString().toStdString();
    EXPECT_EQ(r.value("reports_added").toInt(), reports);
    EXPECT_EQ(r.value("tickets_added").toInt(), tickets);
    EXPECT_TRUE(r.value("report_gaps").toArray().isEmpty());
    EXPECT_TRUE(r.value("ticket_gaps").toArray().isEmpty());
    EXPECT_TRUE(r.value("report_conflicts").toArray().isEmpty());
    EXPECT_TRUE(r.value("ticket_conflicts").toArray().isEmpty());
}

std::map<QString, QJsonObject> statusByPrinter(const QString& url, int exitCode) {
    const CliRun run = runCli({"--json", "harvest-status", "--db", url});
    EXPECT_EQ(run.exitCode, exitCode) << run.err.toStdString();
    std::map<QString, QJsonObject> byName;
    for (const QJsonObject& r : jsonRecords(run.out)) {
        byName[r.value("printer").toString()] = r;
    }
    return byName;
}

CliRun resultOf(QProcess& process) {
    // Reading takes the output out of the process, so a second call would find none.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 60000) {
        QThread::msleep(20);
    }
    // Asked once more after the loop, so a condition met during the last pause still counts. It is
    // called at least twice and must bear repeating.
    return condition();
}

bool waitForTrace(const QString& trace, const QString& text) {
    return waitUntil([&] { return readText(trace).contains(text); });
}

}  // namespace tarvik::testing
