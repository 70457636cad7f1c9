/*
 * Checks what storing a harvest leaves behind: the records, the run's row, gaps, conflicts, the
 * state and the totals. Each test makes a harvest with madeHarvest, in places alters some of its
 * records, passes it to storeOk and checks the returned result. The tests that look deeper open a
 * RawDatabase on the same url_ and compare the rows by SQL, so the reported result and the stored
 * rows are checked apart. Made records lie in number order from the start of their range, and
 * changes by index rely on that. Stores within one test build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {
namespace {

using HarvestStoreTest = StoreTest;
using Numbers = std::vector<int>;

const QString kBus = QStringLiteral("bus-7");

// The run's row: outcome, counts and message.
QVariantList runRow(RawDatabase& raw, qint64 run) {
    // Callers pick columns by position: value(3) is the gaps and value(4) the conflicts, so a
    // column added in between would shift what they check.
    const auto rows = raw.rows(QStringLiteral("SELECT outcome, reports_added, tickets_added, gaps, "
                                              "conflicts, message FROM harvest_runs WHERE id = ?"),
                               {run});
    // A run without a row gives an empty list, which fails the caller's comparison instead of
    // reading the front of an empty vector.
    return rows.empty() ? QVariantList() : rows.front();
}

TEST_P(HarvestStoreTest, StoresEveryRecordTheStateAndTheTotalsAsRead) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    // Both ends of a range count: {1, 40} makes 40 reports and {1, 600} makes 600 tickets.
    PrinterHarvest harvest = madeHarvest(kBus, {1, 40}, {1, 600});
    // Two notes, so that the way they are joined shows: the run's message must hold both with "; "
    // between them.
    harvest.notes = QStringList{QStringLiteral("prva napomena"), QStringLiteral("druga")};
    const StoredHarvest stored = storeOk(*database, harvest);
    EXPECT_GT(stored.runId, 0);
    EXPECT_EQ(stored.reportsAdded, 40);
    EXPECT_EQ(stored.ticketsAdded, 600);
    EXPECT_EQ(stored.reportGaps, Numbers{});
    EXPECT_EQ(stored.ticketGaps, Numbers{});
    EXPECT_EQ(stored.reportConflicts, Numbers{});
    EXPECT_EQ(stored.ticketConflicts, Numbers{});
    QString error;
    // With an unbroken range from 1 the highest number equals the count; the gaps test below tells
    // the two apart.
    const HeldNumbers held = database->held(kBus, &error);
    EXPECT_EQ(held.lastReport, 40);
    EXPECT_EQ(held.lastTicket, 600);

    RawDatabase raw(url_);
    ASSERT_TRUE(raw.isOpen());
    EXPECT_EQ(storedReports(raw, kBus), harvest.reports);
    EXPECT_EQ(storedTickets(raw, kBus), harvest.tickets);
    EXPECT_EQ(runRow(raw, stored.runId), (QVariantList{QStringLiteral("success"), 40, 600, 0, 0,
                                                       QStringLiteral("prva napomena; druga")}));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT name, port, note FROM printers")),
              (std::vector<QVariantList>{{kBus, harvest.port, harvest.note}}));
    // Every record names the run that stored it.
    EXPECT_EQ(
        raw.value(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE run_id = ?"), {stored.runId})
            .toInt(),
        600);

    // Rows compare by position, so the expected values must follow the order of the selected
    // columns. A new column has to be added at the same place in both lists.
    const StateSnapshot& state = harvest.state;
    EXPECT_EQ(
        raw.rows(QStringLiteral("SELECT report, tickets_in_period, tickets_in_all, "
                                "last_ticket, article_reset_minute, article_reset_hour, "
                                "article_reset_day, article_reset_month, article_reset_year, "
                                "turnover_reset_minute, turnover_reset_hour, "
                                "turnover_reset_day, turnover_reset_month, "
                                "turnover_reset_year, grand_total FROM state_snapshots "
                                "WHERE run_id = ?"),
                 {stored.runId}),
        (std::vector<QVariantList>{
            {state.report, state.ticketsInPeriod, qint64(state.ticketsInAll), state.lastTicket,
             state.articleReset.minute, state.articleReset.hour, state.articleReset.day,
             state.articleReset.month, state.articleReset.year, state.turnoverReset.minute,
             state.turnoverReset.hour, state.turnoverReset.day, state.turnoverReset.month,
             state.turnoverReset.year, qint64(state.grandTotal)}}));
    // The query sorts by conductor while this list keeps the harvest's order, so the comparison
    // also needs the made conductors to be in ascending order.
    std::vector<QVariantList> totals;
    for (const ConductorTotals& conductor : harvest.conductors) {
        totals.push_back({conductor.conductor, conductor.quantity, qint64(conductor.amount)});
    }
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT conductor, quantity, amount FROM conductor_totals "
                                      "WHERE run_id = ? ORDER BY conductor"),
                       {stored.runId}),
              totals);
}

// Storing is repeatable: records already held alike are neither added nor reported as conflicts,
// yet each store still leaves a run of its own.
TEST_P(HarvestStoreTest, StoringTheSameHarvestAgainAddsNoRecord) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    const PrinterHarvest harvest = madeHarvest(kBus, {1, 30}, {1, 700});
    storeOk(*database, harvest);
    const StoredHarvest again = storeOk(*database, harvest);
    EXPECT_EQ(again.reportsAdded, 0);
    EXPECT_EQ(again.ticketsAdded, 0);
    EXPECT_EQ(again.reportConflicts, Numbers{});
    EXPECT_EQ(again.ticketConflicts, Numbers{});
    // A later harvest that overlaps the held numbers adds only the new ones.
    const StoredHarvest later = storeOk(*database, madeHarvest(kBus, {25, 35}, {650, 900}));
    // Reports 25 to 30 and tickets 650 to 700 are held already and alike, which leaves reports 31
    // to 35 and tickets 701 to 900 as new.
    EXPECT_EQ(later.reportsAdded, 5);
    EXPECT_EQ(later.ticketsAdded, 200);

    RawDatabase raw(url_);
    EXPECT_EQ(raw.count(QStringLiteral("daily_reports")), 35);
    EXPECT_EQ(raw.count(QStringLiteral("tickets")), 900);
    EXPECT_EQ(raw.count(QStringLiteral("record_conflicts")), 0);
    // Each run is recorded with its own state and totals.
    EXPECT_EQ(raw.count(QStringLiteral("harvest_runs")), 3);
    EXPECT_EQ(raw.count(QStringLiteral("state_snapshots")), 3);
    // Totals belong to a run and not to the printer: three runs with nine conductors each make 27
    // rows, the repeated harvest included.
    EXPECT_EQ(raw.count(QStringLiteral("conductor_totals")), 27);
    // A run that added nothing is still a success, with zero counts and no message.
    EXPECT_EQ(runRow(raw, again.runId),
              (QVariantList{QStringLiteral("success"), 0, 0, 0, 0, QString()}));
}

TEST_P(HarvestStoreTest, NumbersOfTheAskedRangesNotReadAreGapsOfTheRun) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    PrinterHarvest harvest = madeHarvest(kBus, {1, 10}, {1, 20});
    // Only the records are removed; the harvest still says that 1 to 10 and 1 to 20 were asked
    // for. The gaps come from comparing the two.
    std::erase_if(harvest.reports, [](const auto& r) { return r.number == 3 || r.number == 7; });
    std::erase_if(harvest.tickets, [](const auto& t) { return t.number == 1 || t.number == 20; });
    const StoredHarvest stored = storeOk(*database, harvest);
    EXPECT_EQ(stored.reportGaps, (Numbers{3, 7}));
    // The missing tickets are the two ends of the range. Looking for holes between the records
    // read would miss both, so the asked range has to decide.
    EXPECT_EQ(stored.ticketGaps, (Numbers{1, 20}));
    EXPECT_EQ(stored.reportsAdded, 8);
    EXPECT_EQ(stored.ticketsAdded, 18);
    // The highest number held, not a count.
    QString error;
    EXPECT_EQ(database->held(kBus, &error).lastReport, 10);
    // Ticket 20 was not read, so 19 is the highest held, while only 18 tickets are stored.
    EXPECT_EQ(database->held(kBus, &error).lastTicket, 19);

    RawDatabase raw(url_);
    // Sorting by kind puts "report" before "ticket", which fixes the order of the expected rows.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT run_id, kind, number FROM record_gaps "
                                      "ORDER BY kind, number")),
              (std::vector<QVariantList>{{stored.runId, QStringLiteral("report"), 3},
                                         {stored.runId, QStringLiteral("report"), 7},
                                         {stored.runId, QStringLiteral("ticket"), 1},
                                         {stored.runId, QStringLiteral("ticket"), 20}}));
    // The run's single gap count covers both kinds: two reports and two tickets.
    EXPECT_EQ(runRow(raw, stored.runId).value(3).toInt(), 4);
}

// A held record is not overwritten by a differing reading. The other reading goes to
// record_conflicts, once for each distinct set of values, while each run that meets it names the
// number in its result.
TEST_P(HarvestStoreTest, ARecordReadOtherwiseIsStoredOnceAsAConflictBesideTheHeldOne) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    const PrinterHarvest first = madeHarvest(kBus, {1, 10}, {1, 50});
    storeOk(*database, first);

    PrinterHarvest changed = madeHarvest(kBus, {1, 12}, {1, 50});
    // Index 4 is report 5; likewise tickets[7] and tickets[9] below are tickets 8 and 10.
    changed.reports[4].amount += 100;
    // Gives a conductor from 5 to 8 that differs from the old one whatever that was: 5 becomes 6,
    // 7 becomes 8, 8 becomes 5, and 1 becomes 6.
    changed.tickets[7].conductor = 5 + changed.tickets[7].conductor % 4;
    // No minute 61 exists, so this also shows that a conflict keeps the stamp's raw value rather
    // than only a valid moment.
    changed.tickets[9].stamp.minute = 61;
    const StoredHarvest second = storeOk(*database, changed);
    // Reports 11 and 12 are new; the conflict on report 5 does not keep the rest of the harvest
    // from being stored.
    EXPECT_EQ(second.reportsAdded, 2);
    EXPECT_EQ(second.reportConflicts, Numbers{5});
    EXPECT_EQ(second.ticketConflicts, (Numbers{8, 10}));

    // Seen again on a later run: named in its result, not stored twice.
    const StoredHarvest third = storeOk(*database, changed);
    EXPECT_EQ(third.reportConflicts, Numbers{5});
    EXPECT_EQ(third.ticketConflicts, (Numbers{8, 10}));

    RawDatabase raw(url_);
    // The held records stay as they were first stored.
    EXPECT_EQ(storedReports(raw, kBus)[4], first.reports[4]);
    EXPECT_EQ(storedTickets(raw, kBus), first.tickets);
    // The rows name the second run, which first saw the differences, though the third saw them
    // too. Fields that the query finds unused by a kind are NULL: the conductor for a report, the
    // amount for a ticket.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT run_id, kind, number, amount, conductor, "
                                      "stamp_minute FROM record_conflicts ORDER BY kind, number")),
              (std::vector<QVariantList>{
                  {second.runId, QStringLiteral("report"), 5, qint64(changed.reports[4].amount),
                   QVariant(), changed.reports[4].stamp.minute},
                  {second.runId, QStringLiteral("ticket"), 8, QVariant(),
                   changed.tickets[7].conductor, changed.tickets[7].stamp.minute},
                  {second.runId, QStringLiteral("ticket"), 10, QVariant(),
                   changed.tickets[9].conductor, 61}}));
    // The run's count is of conflicts met, not of rows written: the third run wrote none and still
    // counts three.
    EXPECT_EQ(runRow(raw, third.runId).value(4).toInt(), 3);

    // Other values again are another conflict.
    changed.reports[4].amount += 1;
    const StoredHarvest fourth = storeOk(*database, changed);
    EXPECT_EQ(fourth.reportConflicts, Numbers{5});
    // Three rows from before and one for report 5's newest amount. Tickets 8 and 10 differ in the
    // same way as before and add nothing.
    EXPECT_EQ(raw.count(QStringLiteral("record_conflicts")), 4);
}

TEST_P(HarvestStoreTest, TheSecondOfTwoDifferentRecordsOfOneNumberInAHarvestIsAConflict) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    PrinterHarvest harvest = madeHarvest(kBus, {1, 3}, {1, 3});
    // A second ticket 2 at the end of the list, made different by its article. The first one in
    // the harvest's order must be the one stored.
    harvest.tickets.push_back(harvest.tickets[1]);
    harvest.tickets.back().article += 1;
    // The same record twice is one record.
    harvest.reports.push_back(harvest.reports[0]);
    const StoredHarvest stored = storeOk(*database, harvest);
    // The repeated report 1 is neither counted as added nor named as a conflict.
    EXPECT_EQ(stored.reportsAdded, 3);
    EXPECT_EQ(stored.ticketsAdded, 3);
    EXPECT_EQ(stored.reportConflicts, Numbers{});
    EXPECT_EQ(stored.ticketConflicts, Numbers{2});
    RawDatabase raw(url_);
    EXPECT_EQ(storedTickets(raw, kBus)[1], harvest.tickets[1]);
}

// Raw stamp bytes and the moment they make, or NULL.
struct StampCase {
    // The fields run minute, hour, day, month, year, with the year counted from 2000: {59, 23, 31,
    // 12, 99} is 2099-12-31 23:59.
    RawStamp stamp;
    const char* moment;
};

TEST_P(HarvestStoreTest, KeepsEveryStampRawAndItsMomentOnlyWhereItIsValid) {
    // The valid cases are the two ends of the range and a leap day. 29 February fails in 2023,
    // which is no leap year; the others fail by month 13, minute 60, hour 24, day 0 and by every
    // field at once.
    const StampCase cases[] = {
        {{0, 0, 1, 1, 0}, "2000-01-01 00:00:00"},
        {{59, 23, 31, 12, 99}, "2099-12-31 23:59:00"},
        {{30, 12, 29, 2, 24}, "2024-02-29 12:30:00"},
        {{30, 12, 29, 2, 23}, nullptr},
        {{0, 0, 1, 13, 24}, nullptr},
        {{60, 10, 1, 1, 24}, nullptr},
        {{0, 24, 1, 1, 24}, nullptr},
        {{0, 0, 0, 1, 24}, nullptr},
        {{255, 255, 255, 255, 255}, nullptr},
    };
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    // One report and one ticket for each case, so case i is number i + 1. A new case needs both
    // ranges widened.
    PrinterHarvest harvest = madeHarvest(kBus, {1, 9}, {1, 9});
    for (size_t i = 0; i < std::size(cases); ++i) {
        harvest.reports[i].stamp = cases[i].stamp;
        harvest.tickets[i].stamp = cases[i].stamp;
    }
    // One valid and one impossible stamp, so the state's moments are checked in both directions.
    harvest.state.articleReset = cases[1].stamp;
    harvest.state.turnoverReset = cases[4].stamp;
    storeOk(*database, harvest);

    RawDatabase raw(url_);
    EXPECT_EQ(storedReports(raw, kBus), harvest.reports);
    EXPECT_EQ(storedTickets(raw, kBus), harvest.tickets);
    for (const QString& table : {QStringLiteral("daily_reports"), QStringLiteral("tickets")}) {
        // The cast to text gives a form that compares with the expected string on either database;
        // sorting by number lines the rows up with the cases.
        const auto moments =
            raw.rows(QStringLiteral("SELECT number, CAST(stamp AS TEXT) FROM %1 ORDER BY number")
                         .arg(table));
        // An assertion, because the loop below indexes the rows by case.
        ASSERT_EQ(moments.size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(table.toStdString() + " " + std::to_string(i));
            if (cases[i].moment) {
                EXPECT_EQ(moments[i][1].toString(), QString::fromLatin1(cases[i].moment));
            } else {
                EXPECT_TRUE(moments[i][1].isNull());
            }
        }
    }
    // The impossible reset has no moment, yet its month 13 is still there in the raw column.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT CAST(article_reset AS TEXT), CASE WHEN "
                                      "turnover_reset IS NULL THEN 1 ELSE 0 END, "
                                      "turnover_reset_month FROM state_snapshots")),
              (std::vector<QVariantList>{{QStringLiteral("2099-12-31 23:59:00"), 1, 13}}));
}

TEST_P(HarvestStoreTest, KeepsAmountsPast32BitsExactly) {
    // Comes to 429496729755, about a hundred times what 32 unsigned bits hold.
    constexpr int64_t kLargest = int64_t(4294967295) * 100 + 255;
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    PrinterHarvest harvest = madeHarvest(kBus, {1, 2}, {1, 2});
    harvest.reports[0].amount = kLargest;
    harvest.reports[0].ticketsInAll = 4294967295;
    // The lowest 32 bits of this value are all zero, so cutting it to 32 bits anywhere would give
    // 0.
    harvest.reports[1].amount = int64_t(1) << 32;
    harvest.tickets[0].ticketsInAll = 4294967295;
    harvest.state.grandTotal = kLargest;
    harvest.state.ticketsInAll = 4294967295;
    // Index 8 is conductor 9. One less than the grand total, so that the two large values cannot
    // be mistaken for each other.
    harvest.conductors[8].amount = kLargest - 1;
    storeOk(*database, harvest);
    // Read back by the program as well: the same harvest again is no conflict.
    EXPECT_EQ(storeOk(*database, harvest).reportConflicts, Numbers{});

    RawDatabase raw(url_);
    EXPECT_EQ(storedReports(raw, kBus), harvest.reports);
    EXPECT_EQ(storedTickets(raw, kBus), harvest.tickets);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT SUM(amount) FROM daily_reports")).toLongLong(),
              kLargest + (int64_t(1) << 32));
    // The harvest was stored twice, so there are two snapshots with equal values; MAX makes one
    // value of them.
    EXPECT_EQ(
        raw.value(QStringLiteral("SELECT MAX(grand_total) FROM state_snapshots")).toLongLong(),
        kLargest);
    EXPECT_EQ(
        raw.value(QStringLiteral("SELECT MAX(tickets_in_all) FROM state_snapshots")).toLongLong(),
        4294967295);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT amount FROM conductor_totals WHERE conductor = 9"))
                  .toLongLong(),
              kLargest - 1);
}

TEST_P(HarvestStoreTest, HoldsNothingForAPrinterNeverStored) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    storeOk(*database, madeHarvest(kBus, {1, 2}, {1, 2}));
    // Set beforehand, so that the check below proves a successful look-up clears it.
    QString error = QStringLiteral("not set");
    const HeldNumbers held = database->held(QStringLiteral("bus-8"), &error);
    // An unknown printer is no failure: it gives zeros for both numbers and no error, even while
    // another printer has records.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(held.lastReport, 0);
    EXPECT_EQ(held.lastTicket, 0);
}

TARVIK_ON_BOTH_DATABASES(HarvestStoreTest);

}  // namespace
}  // namespace tarvik::testing
