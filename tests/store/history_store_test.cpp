// A printer whose numbering started again (its memory reset, a spare printer in the vehicle) is
// stored as a new history beside the old one; one old record changed stays a conflict within
// its history.
#include <gtest/gtest.h>

#include "store/printer_histories.h"
#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {
namespace {

using HistoryStoreTest = StoreTest;
using Numbers = std::vector<int>;

const QString kBus = QStringLiteral("bus-7");

// The records of another printer (made for `other`) as the harvest of bus-7 reads them.
PrinterHarvest otherPrinter(const QString& other, NumberRange reports, NumberRange tickets) {
    PrinterHarvest harvest = madeHarvest(other, reports, tickets);
    harvest.printer = kBus;
    return harvest;
}

// The histories of the printer: number, day begun, reason, the run that found it.
std::vector<QVariantList> histories(RawDatabase& raw, const QString& printer = kBus) {
    return raw.rows(QStringLiteral("SELECT h.history, CAST(h.began AS TEXT), h.reason, h.run_id "
                                   "FROM printer_histories h JOIN printers p ON p.id = "
                                   "h.printer_id WHERE p.name = ? ORDER BY h.history"),
                    {printer});
}

TEST(HistoryFinding, ANewHistoryTakesANumberingThatWentBackOrRecordsThatDifferAtBothEnds) {
    StateSnapshot state;
    state.report = 41;
    state.lastTicket = 150;
    const CurrentHistory current{1, QDate(2025, 1, 1), 40, 150};
    const Agreement alike{true, true, false, false};
    const Agreement bothEnds{true, true, true, true};
    const Agreement lowest{true, true, true, false};
    const Agreement highest{true, true, false, true};
    const Agreement nothingCommon{true, false, false, false};
    Agreement fromOverlap = bothEnds;
    fromOverlap.fromStart = false;
    StateSnapshot wentBack = state;
    wentBack.lastTicket = 41;
    using R = HistoryReason;
    const struct {
        const char* what;
        StateSnapshot state;
        CurrentHistory current;
        Agreement reports;
        Agreement tickets;
        std::optional<HistoryReason> reason;
    } cases[] = {
        {"a printer never stored", state, {}, fromOverlap, fromOverlap, R::First},
        {"the same history", state, current, alike, alike, std::nullopt},
        {"one old report changed", state, current, lowest, alike, std::nullopt},
        {"the last ticket changed", state, current, alike, highest, std::nullopt},
        {"records differ at both ends", state, current, alike, bothEnds, R::RecordsDiffer},
        {"read from the last one held only", state, current, fromOverlap, alike, std::nullopt},
        {"numbering went back", wentBack, current, lowest, lowest, R::NumberingWentBack},
        {"a memory cleared", wentBack, current, nothingCommon, nothingCommon, R::NumberingWentBack},
        {"an older reading stored late", wentBack, current, alike, alike, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(otherHistory(c.state, c.current, c.reports, c.tickets), c.reason);
    }
}

TEST(HistoryFinding, AHistoryBeginsOnTheEarlierValidDateOfItsFirstRecords) {
    const DailyReportRecord report{1, {0, 21, 4, 3, 26}, 0, 0, 0};
    const TicketRecord ticket{1, {10, 6, 3, 3, 26}, 1, 1, 1, 1, 0, 1};
    TicketRecord impossible = ticket;
    impossible.stamp.month = 13;
    const QDate harvested(2026, 5, 1);
    EXPECT_EQ(beganOn(&report, &ticket, harvested), QDate(2026, 3, 3));
    EXPECT_EQ(beganOn(&report, &impossible, harvested), QDate(2026, 3, 4));
    EXPECT_EQ(beganOn(nullptr, &impossible, harvested), harvested);
    EXPECT_EQ(beganOn(nullptr, nullptr, harvested), harvested);
}

// 60 reports held, then the printer's memory was reset and it holds 41: all of them are stored
// as history 2, history 1 stays whole; the held numbers, gaps and status are history 2's.
TEST_P(HistoryStoreTest, AResetMemoryWithFewerRecordsIsANewHistoryBesideTheOld) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    PrinterHarvest old = madeHarvest(kBus, {1, 60}, {1, 200});
    std::erase_if(old.reports, [](const auto& r) { return r.number == 10; });
    const StoredHarvest first = storeOk(*database, old);
    EXPECT_EQ(first.history, 1);
    EXPECT_FALSE(first.newHistory);

    PrinterHarvest reset = otherPrinter(QStringLiteral("reset"), {1, 41}, {1, 120});
    std::erase_if(reset.tickets, [](const auto& t) { return t.number == 7; });
    const StoredHarvest stored = storeOk(*database, reset);
    EXPECT_EQ(stored.history, 2);
    EXPECT_TRUE(stored.newHistory);
    // Ticket 1's stamp, the earlier of the two first records.
    EXPECT_EQ(stored.historyBegan, QDate(2024, 1, 1));
    EXPECT_EQ(stored.reportsAdded, 41);
    EXPECT_EQ(stored.ticketsAdded, 119);
    EXPECT_EQ(stored.reportConflicts, Numbers{});
    EXPECT_EQ(stored.ticketConflicts, Numbers{});
    EXPECT_EQ(stored.ticketGaps, Numbers{7});

    RawDatabase raw(url_);
    EXPECT_EQ(storedReports(raw, kBus, 1), old.reports);
    EXPECT_EQ(storedTickets(raw, kBus, 1), old.tickets);
    EXPECT_EQ(storedReports(raw, kBus, 2), reset.reports);
    EXPECT_EQ(storedTickets(raw, kBus, 2), reset.tickets);
    EXPECT_EQ(histories(raw),
              (std::vector<QVariantList>{
                  {1, QStringLiteral("2024-01-01"), QStringLiteral("first"), first.runId},
                  {2, QStringLiteral("2024-01-01"), QStringLiteral("numbering-went-back"),
                   stored.runId}}));
    EXPECT_TRUE(
        raw.value(QStringLiteral("SELECT message FROM harvest_runs WHERE id = ?"), {stored.runId})
            .toString()
            .startsWith(QStringLiteral("nova istorija 2 od 2024-01-01: numeracija")));

    QString error;
    const HeldNumbers held = database->held(kBus, &error);
    EXPECT_EQ(held.history, 2);
    EXPECT_EQ(held.lastReport, 41);
    EXPECT_EQ(held.lastTicket, 120);
    EXPECT_EQ(held.report, reset.reports.back());
    EXPECT_EQ(held.ticket, reset.tickets.back());

    // Read again the next evening: the same history, nothing twice.
    const StoredHarvest again = storeOk(*database, reset);
    EXPECT_EQ(again.history, 2);
    EXPECT_FALSE(again.newHistory);
    EXPECT_EQ(again.historyBegan, QDate(2024, 1, 1));
    EXPECT_EQ(again.reportsAdded + again.ticketsAdded, 0);
    EXPECT_EQ(raw.count(QStringLiteral("daily_reports")), 59 + 41);
    EXPECT_EQ(raw.count(QStringLiteral("printer_histories")), 2);

    const auto printers = database->status(&error);
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].history, 2);
    EXPECT_EQ(printers[0].historyBegan, QDate(2024, 1, 1));
    EXPECT_EQ(printers[0].held.lastReport, 41);
    // History 1's gap is not history 2's; history 2's own is open.
    EXPECT_EQ(printers[0].openReportGaps, Numbers{});
    EXPECT_EQ(printers[0].openTicketGaps, Numbers{7});
}

// What the database holds of bus-7: 1-40 and 1-150; then the records read.
struct ReadCase {
    const char* what;
    PrinterHarvest read;
    int history;
    int reportsAdded;
    Numbers reportConflicts;
    Numbers ticketConflicts;
};

PrinterHarvest changedAt(std::initializer_list<int> reports, std::initializer_list<int> tickets) {
    PrinterHarvest harvest = madeHarvest(kBus, {1, 45}, {1, 160});
    for (const int n : reports) {
        harvest.reports[size_t(n - 1)].amount += 1;
    }
    for (const int n : tickets) {
        harvest.tickets[size_t(n - 1)].article += 1;
    }
    return harvest;
}

// A spare printer that already holds more than the database (read from 1, as the harvest reads
// it once the last record held differs) is a new history; one read from the last one held only
// cannot be, its differing records are conflicts; old records changed at one end are
// conflicts of the history; a reading older than the one stored adds nothing.
TEST_P(HistoryStoreTest, ANewHistoryOnlyWhereThePrinterHoldsAnother) {
    const ReadCase cases[] = {
        {"a spare printer holding more", otherPrinter("spare", {1, 120}, {1, 500}), 2, 120, {}, {}},
        {"the spare read from the last one held only",
         otherPrinter("spare", {40, 120}, {150, 500}),
         1,
         80,
         {40},
         {150}},
        {"the last report changed", changedAt({40}, {}), 1, 5, {40}, {}},
        {"the first report and the last ticket changed", changedAt({1}, {150}), 1, 5, {1}, {150}},
        {"an older reading", madeHarvest(kBus, {1, 30}, {1, 100}), 1, 0, {}, {}},
    };
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    RawDatabase raw(url_);
    int printer = 0;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A printer of each case's own, with bus-7's records.
        const QString name = QStringLiteral("bus-%1").arg(++printer);
        PrinterHarvest held = madeHarvest(kBus, {1, 40}, {1, 150});
        held.printer = name;
        storeOk(*database, held);
        PrinterHarvest read = c.read;
        read.printer = name;
        const StoredHarvest stored = storeOk(*database, read);
        EXPECT_EQ(stored.history, c.history);
        EXPECT_EQ(stored.newHistory, c.history == 2);
        EXPECT_EQ(stored.reportsAdded, c.reportsAdded);
        EXPECT_EQ(stored.reportConflicts, c.reportConflicts);
        EXPECT_EQ(stored.ticketConflicts, c.ticketConflicts);
        std::vector<DailyReportRecord> first = storedReports(raw, name, 1);
        first.resize(std::min<size_t>(first.size(), 40));
        EXPECT_EQ(first, held.reports) << "history 1 as stored first, or added to";
        if (c.history == 2) {
            EXPECT_EQ(storedReports(raw, name, 2), c.read.reports);
            EXPECT_EQ(storedTickets(raw, name, 2), c.read.tickets);
            EXPECT_EQ(histories(raw, name).back().value(2).toString(),
                      QStringLiteral("records-differ"));
        }
        EXPECT_EQ(histories(raw, name).size(), size_t(c.history));
    }
}

TARVIK_ON_BOTH_DATABASES(HistoryStoreTest);

}  // namespace
}  // namespace tarvik::testing
