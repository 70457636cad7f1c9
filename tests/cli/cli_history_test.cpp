// New histories and printer names end to end: the real program harvests simulated printers into
// SQLite and PostgreSQL. A reset memory and a swapped printer become a new history beside the
// old one, a rename keeps every history, two spellings of a name are one printer, and a database
// of the version before that holds two spellings is made one printer.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "tests/cli/cli_run.h"
#include "tests/cli/harvest_e2e.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/store_support/version_one.h"

namespace tarvik::testing {
namespace {

const QDate kFrom(2024, 1, 1);
const QDate kTo(2028, 12, 31);

// The history as a printer that began `years` later holds it: every stamp that many years on.
PrinterHistory laterBy(PrinterHistory history, int years) {
    for (auto& [n, report] : history.reports) {
        report.stamp.year += years;
    }
    for (auto& [n, ticket] : history.tickets) {
        ticket.stamp.year += years;
    }
    return history;
}

struct Total {
    qint64 reports = 0;
    qint64 amount = 0;
    bool operator==(const Total&) const = default;
};

// The daily reports of the histories whose stamps fall in the export's period.
Total dated(const std::vector<PrinterHistory>& histories) {
    Total total;
    for (const PrinterHistory& history : histories) {
        for (const auto& [n, report] : history.reports) {
            const auto moment = report.stamp.moment();
            if (moment && moment->date() >= kFrom && moment->date() <= kTo) {
                ++total.reports;
                total.amount += report.amount;
            }
        }
    }
    return total;
}

class HistoryE2e : public HarvestE2e {
  protected:
    // export --by printer of the period as JSON; the rows by printer and the total.
    QJsonObject exported() {
        const QString file = path(QStringLiteral("export-%1.json").arg(++exports_));
        const CliRun run = runCli({"--json", "export", "--from", kFrom.toString(Qt::ISODate),
                                   "--to", kTo.toString(Qt::ISODate), "--db", url, file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return readJson(file);
    }
    Total exportedTotal() {
        const QJsonObject total = exported().value("total").toObject();
        return {total.value("reports").toInteger(), total.value("amount").toInteger()};
    }
    // An inventory of one printer under the name given, on the printer's port.
    QString inventory(const QString& name, const NamedPrinter& printer) {
        const QString file = path(QStringLiteral("fleet-%1").arg(++inventories_));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((name + QLatin1Char(' ') + printer.port() + QLatin1Char('\n')).toUtf8());
        return file;
    }
    CliRun harvestAs(const QString& name, const NamedPrinter& printer) {
        return runCli({"--fleet", inventory(name, printer), "--json", "harvest", "--db", url},
                      240000);
    }

  private:
    int exports_ = 0;
    int inventories_ = 0;
};

// The record of a run that began a new history: stored, with nothing held otherwise, and
// needing a person to look at it for the new history alone.
void expectNewHistory(const QJsonObject& record, int history, const char* began, int reports,
                      int tickets) {
    EXPECT_EQ(record.value("outcome").toString(), QStringLiteral("needs-attention"))
        << record.value("message").toString().toStdString();
    EXPECT_EQ(record.value("status").toInt(), 4);
    const QJsonArray attention = record.value("attention").toArray();
    ASSERT_EQ(attention.size(), 1);
    EXPECT_EQ(attention[0].toObject().value("code").toString(), QStringLiteral("new-history"));
    EXPECT_TRUE(attention[0].toObject().value("text").toString().startsWith(
        QStringLiteral("nova istorija %1 od %2").arg(history).arg(QLatin1String(began))));
    EXPECT_EQ(record.value("history").toInt(), history);
    EXPECT_TRUE(record.value("new_history").toBool());
    EXPECT_EQ(record.value("history_began").toString(), QLatin1String(began));
    EXPECT_EQ(record.value("reports_added").toInt(), reports);
    EXPECT_EQ(record.value("tickets_added").toInt(), tickets);
    EXPECT_TRUE(record.value("report_conflicts").toArray().isEmpty());
    EXPECT_TRUE(record.value("ticket_conflicts").toArray().isEmpty());
}

// 60 reports held, then the printer's memory is reset and it holds 41 of a year later: they
// are history 2, history 1 stays whole, the status names history 2 and the export counts both.
TEST_P(HistoryE2e, AResetMemoryHoldingFewerRecordsIsANewHistory) {
    NamedPrinter bus(dir, "bus17", madeHistory(60, 200, 41));
    const CliRun first = harvest({&bus}, url);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const PrinterHistory old = bus.saved();
    expectRecordsAsSaved(url, bus.name, old, 1);

    bus.history = laterBy(madeHistory(41, 120, 42), 1);
    bus.restart();
    const CliRun reset = harvest({&bus}, url);
    EXPECT_EQ(reset.exitCode, 4) << reset.err.toStdString();
    expectNewHistory(recordsByPrinter(reset)["bus17"], 2, "2026-01-02", 41, 120);
    EXPECT_TRUE(reset.err.contains(
        QStringLiteral("bus17: poslednji izvestaj uredjaja je broj 41, a baza ima izvestaje do "
                       "broja 60: numeracija je krenula ispocetka (nova istorija)")))
        << reset.err.toStdString();
    EXPECT_TRUE(reset.err.contains(QStringLiteral("nova istorija 2 od 2026-01-02")))
        << reset.err.toStdString();
    expectRecordsAsSaved(url, bus.name, old, 1);
    expectStoredAsSaved(url, bus, 2);

    const auto status = statusByPrinter(url, 4).at("bus17");
    EXPECT_EQ(status.value("history").toInt(), 2);
    EXPECT_EQ(status.value("attention").toArray().size(), 1);
    EXPECT_EQ(status.value("history_began").toString(), QStringLiteral("2026-01-02"));
    EXPECT_EQ(status.value("last_report").toInt(), 41);
    EXPECT_EQ(status.value("last_ticket").toInt(), 120);
    EXPECT_TRUE(status.value("message").toString().startsWith(
        QStringLiteral("poslednji izvestaj uredjaja je broj 41")));
    const CliRun lines = runCli({"harvest-status", "--db", url});
    EXPECT_TRUE(lines.out.contains(
        QStringLiteral("; istorija 2 od 2026-01-02; izvestaji do 41, karte do 120;")))
        << lines.out.toStdString();
    EXPECT_EQ(exportedTotal(), dated({old, bus.saved()}));

    // The next evening: the same history, nothing twice.
    const CliRun next = harvest({&bus}, url);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    expectAdded(recordsByPrinter(next), "bus17", 0, 0);
    EXPECT_EQ(recordsByPrinter(next)["bus17"].value("history").toInt(), 2);
    expectRecordsAsSaved(url, bus.name, old, 1);
    expectStoredAsSaved(url, bus, 2);
}

// The database holds 1-40 of the printer; the spare that goes into the vehicle already holds
// 120 reports of other stamps. The last one held, read again, differs: the harvest reads the
// spare from 1 and stores all it holds as history 2.
TEST_P(HistoryE2e, ASwappedPrinterHoldingMoreIsANewHistory) {
    NamedPrinter bus(dir, "bus18", madeHistory(40, 150, 43));
    ASSERT_EQ(harvest({&bus}, url).exitCode, 0);
    const PrinterHistory old = bus.saved();

    bus.history = laterBy(madeHistory(120, 500, 44), 2);
    bus.restart();
    const CliRun swapped = harvest({&bus}, url);
    EXPECT_EQ(swapped.exitCode, 4) << swapped.err.toStdString();
    expectNewHistory(recordsByPrinter(swapped)["bus18"], 2, "2027-01-02", 120, 500);
    EXPECT_TRUE(
        swapped.err.contains(QStringLiteral("bus18: izvestaj 40 i karta 150 u uredjaju nisu kao "
                                            "u bazi: citaju se izvestaji i karte od broja 1")))
        << swapped.err.toStdString();
    expectRecordsAsSaved(url, bus.name, old, 1);
    expectStoredAsSaved(url, bus, 2);
    EXPECT_EQ(exportedTotal(), dated({old, bus.saved()}));
    EXPECT_EQ(statusByPrinter(url, 4).at("bus18").value("last_report").toInt(), 120);

    const CliRun next = harvest({&bus}, url);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    expectAdded(recordsByPrinter(next), "bus18", 0, 0);
    EXPECT_EQ(rowsOf(url, bus.name).reportRows, 160);
}

// A rename keeps both histories; the printer harvested under its new name goes on in its
// current history. An unknown old name, a new name of another printer (letter case aside) and
// a new name the inventory would refuse change nothing.
TEST_P(HistoryE2e, ARenameKeepsEveryHistory) {
    NamedPrinter bus(dir, "bus-101", madeHistory(20, 60, 45));
    NamedPrinter other(dir, "bus-102", madeHistory(3, 5, 46));
    ASSERT_EQ(harvest({&bus, &other}, url).exitCode, 0);
    const PrinterHistory old = bus.saved();
    bus.history = laterBy(madeHistory(4, 10, 47), 1);
    bus.restart();
    const CliRun reset = harvest({&bus}, url);
    ASSERT_EQ(reset.exitCode, 4) << reset.err.toStdString();
    ASSERT_TRUE(recordsByPrinter(reset)["bus-101"].value("new_history").toBool());

    const CliRun renamed = runCli({"rename", "bus-101", "bus-201", "--db", url});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    EXPECT_EQ(renamed.out, QStringLiteral("stampac bus-101 se u bazi sada zove bus-201\n"));
    const Refusal refused[] = {
        {"an old name the database does not know",
         {"rename", "bus-101", "bus-301", "--db", url},
         "u bazi nema stampaca bus-101",
         false},
        {"the name of another printer",
         {"rename", "bus-201", "BUS-102", "--db", url},
         "ime BUS-102 vec nosi drugi stampac u bazi (bus-102)",
         false},
        {"a name the inventory refuses",
         {"rename", "bus-201", "bus/7", "--db", url},
         "novo ime: ime \"bus/7\" sme da sadrzi samo",
         false},
        {"a port", {"--port", bus.port(), "rename", "bus-201", "x", "--db", url}, "rename", true},
        {"one name", {"rename", "bus-201", "--db", url}, "trazi 2", true},
    };
    for (const Refusal& r : refused) {
        expectRefused(r);
    }
    const auto status = statusByPrinter(url, 4);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status.at("bus-201").value("history").toInt(), 2);
    expectRecordsAsSaved(url, "bus-201", old, 1);
    expectRecordsAsSaved(url, "bus-201", bus.saved(), 2);

    const CliRun next = harvestAs("bus-201", bus);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    expectAdded(recordsByPrinter(next), "bus-201", 0, 0);
    EXPECT_EQ(recordsByPrinter(next)["bus-201"].value("history").toInt(), 2);
    EXPECT_EQ(statusByPrinter(url).size(), 2u);
}

// The inventory writes bus-101, later BUS-101: one printer, nothing stored twice, the same
// export, under the name as the inventory spells it now.
TEST_P(HistoryE2e, TwoSpellingsInTheInventoryAreOnePrinter) {
    NamedPrinter bus(dir, "bus101", madeHistory(30, 90, 48));
    ASSERT_EQ(harvestAs("bus-101", bus).exitCode, 0);
    const QJsonObject before = exported();

    const CliRun again = harvestAs("BUS-101", bus);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    expectAdded(recordsByPrinter(again), "BUS-101", 0, 0);
    const QJsonObject after = exported();
    EXPECT_EQ(after.value("total"), before.value("total"));
    const QJsonArray rows = after.value("rows").toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("printer").toString(), QStringLiteral("BUS-101"));
    EXPECT_EQ(rows[0].toObject().value("reports"),
              before.value("rows").toArray()[0].toObject().value("reports"));
    const auto status = statusByPrinter(url);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status.begin()->first, QStringLiteral("BUS-101"));
    EXPECT_EQ(rowsOf(url, "BUS-101").ticketRows, 90);
    expectRecordsAsSaved(url, "BUS-101", bus.saved());
}

// The harvest of numbers `reports` and `tickets` of a history, as a version-1 program stored it.
PrinterHarvest harvestOf(const PrinterHistory& history, const QString& name, NumberRange reports,
                         NumberRange tickets, const QDateTime& started) {
    PrinterHarvest harvest;
    harvest.printer = name;
    harvest.port = QStringLiteral("/dev/ttyUSB0");
    harvest.note = QStringLiteral("vozilo 101");
    harvest.started = started;
    harvest.ended = started.addSecs(60);
    harvest.reportRange = reports;
    harvest.ticketRange = tickets;
    for (int n = reports.from; n <= reports.to; ++n) {
        harvest.reports.push_back(history.reports.at(n));
    }
    for (int n = tickets.from; n <= tickets.to; ++n) {
        harvest.tickets.push_back(history.tickets.at(n));
    }
    harvest.state = history.state;
    harvest.conductors = history.conductors;
    return harvest;
}

// A database of the version before holds the printer as bus-101 (reports 1-30) and, harvested
// later, BUS-101 (20-40): the harvest brings it up to date, one printer, each record once, and
// stores what the printer added since.
TEST_P(HistoryE2e, AnOlderDatabaseWithTwoSpellingsIsMadeOnePrinter) {
    NamedPrinter bus(dir, "bus101", madeHistory(45, 160, 49));
    const QDateTime started = QDateTime::currentDateTimeUtc().addDays(-2);
    {
        VersionOneDatabase old(url);
        ASSERT_TRUE(old.isOpen());
        old.store(harvestOf(bus.history, "bus-101", {1, 30}, {1, 100}, started));
        old.store(harvestOf(bus.history, "BUS-101", {20, 40}, {80, 140}, started.addDays(1)));
    }
    const CliRun run = harvestAs("BUS-101", bus);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectAdded(recordsByPrinter(run), "BUS-101", 5, 20);
    const PrinterHistory saved = bus.saved();
    expectRecordsAsSaved(url, "BUS-101", saved, 1);
    EXPECT_EQ(rowsOf(url, "BUS-101").state, saved.state);
    EXPECT_EQ(statusByPrinter(url).size(), 1u);
    EXPECT_EQ(rowsOf(url, "BUS-101").conflictRows, 0);
    EXPECT_EQ(exportedTotal(), dated({bus.saved()}));
}

INSTANTIATE_TEST_SUITE_P(Databases, HistoryE2e, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvik::testing
