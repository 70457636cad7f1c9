/*
 * Checks the list that status() gives: one entry per printer with its last run, the numbers held,
 * the open gaps, the conflicts and what needs attention. Each case writes through store() or
 * recordRun() and reads back through status(), on both kinds of database. The two ways of writing
 * differ in effect: a stored harvest changes what is held and the last completed run, while a
 * recorded run changes only the last run with its outcome, message, port and note. Where the order
 * of runs matters, the cases set the start times apart.
 */
#include <gtest/gtest.h>

#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"

namespace tarvik::testing {
namespace {

using StatusTest = StoreTest;
using Numbers = std::vector<int>;

TEST_P(StatusTest, ListsNothingForAnEmptyDatabase) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    // Starting from a text that is not empty shows that a successful call clears the error.
    QString error = QStringLiteral("not set");
    EXPECT_TRUE(database->status(&error).empty());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_P(StatusTest, ListsEachPrintersLastRunHeldNumbersOpenGapsAndConflicts) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    QString error;
    PrinterHarvest gappy = madeHarvest(QStringLiteral("kombi-2"), {1, 10}, {1, 50});
    // Only the records are taken out; the harvest still says it asked for 1 to 10, so 3 and 7
    // become gaps.
    std::erase_if(gappy.reports, [](const auto& r) { return r.number == 3 || r.number == 7; });
    std::erase_if(gappy.tickets, [](const auto& t) { return t.number == 44; });
    database->store(gappy, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // A later run brings report 3: only 7 and ticket 44 stay open. Report 9 reads otherwise.
    PrinterHarvest later = madeHarvest(QStringLiteral("kombi-2"), {3, 12}, {45, 60});
    std::erase_if(later.reports, [](const auto& r) { return r.number == 7; });
    // With 7 removed the reports are 3, 4, 5, 6, 8, 9 and so on, so index 5 is report 9. This has
    // to come after the removal, or another report would be changed. The first harvest stored 9
    // with the unchanged amount, which makes the conflict.
    later.reports[5].amount += 1;
    later.notes = QStringList{QStringLiteral("izvestaj 9 se razlikuje")};
    database->store(later, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Stored last but expected first below: the list goes by the printer's name, not by the time
    // of the run.
    database->store(madeHarvest(QStringLiteral("autobus-1"), {1, 4}, {1, 8}), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const auto printers = database->status(&error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].printer, QStringLiteral("autobus-1"));
    EXPECT_EQ(printers[0].held.lastReport, 4);
    EXPECT_EQ(printers[0].held.lastTicket, 8);
    EXPECT_EQ(printers[0].openReportGaps, Numbers{});
    EXPECT_EQ(printers[0].reportConflicts, Numbers{});

    const PrinterStatus& kombi = printers[1];
    EXPECT_EQ(kombi.printer, QStringLiteral("kombi-2"));
    EXPECT_EQ(kombi.port, later.port);
    EXPECT_EQ(kombi.note, later.note);
    EXPECT_EQ(kombi.lastRun, later.started);
    // QDateTime compares moments whatever their time zone, so the check above would not notice a
    // local time.
    EXPECT_EQ(kombi.lastRun.timeSpec(), Qt::UTC);
    EXPECT_EQ(kombi.lastOutcome, QStringLiteral("success"));
    EXPECT_EQ(kombi.lastMessage, QStringLiteral("izvestaj 9 se razlikuje"));
    // This is the highest number held, not a count: report 7 is still missing.
    EXPECT_EQ(kombi.held.lastReport, 12);
    EXPECT_EQ(kombi.held.lastTicket, 60);
    EXPECT_EQ(kombi.openReportGaps, Numbers{7});
    // The later harvest began at ticket 45 and never asked for 44, so that gap stays open.
    EXPECT_EQ(kombi.openTicketGaps, Numbers{44});
    EXPECT_EQ(kombi.reportConflicts, Numbers{9});
    EXPECT_EQ(kombi.ticketConflicts, Numbers{});
}

TEST_P(StatusTest, ARunThatStoredNothingIsTheLastRunAndKeepsWhatIsHeld) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    QString error;
    const PrinterHarvest harvest = madeHarvest(QStringLiteral("bus-5"), {1, 6}, {1, 20});
    database->store(harvest, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // An hour after the harvest's end makes this run the later one, and the 123 milliseconds show
    // that the stored moment keeps its fraction of a second.
    const QDateTime started = harvest.ended.addSecs(3600).addMSecs(123);
    ASSERT_TRUE(database->recordRun(QStringLiteral("bus-5"), QStringLiteral("tcp://10.0.0.5:4001"),
                                    QStringLiteral("u servisu"), started, started.addSecs(21),
                                    QStringLiteral("no-reply"),
                                    QStringLiteral("Stampac ne odgovara."), &error))
        << error.toStdString();
    // A printer first met silent is listed too.
    ASSERT_TRUE(database->recordRun(QStringLiteral("bus-6"), QStringLiteral("/dev/ttyUSB3"),
                                    QString(), started, QDateTime(), QStringLiteral("interrupted"),
                                    QString(), &error))
        << error.toStdString();

    const auto printers = database->status(&error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].lastRun, started);
    EXPECT_EQ(printers[0].lastOutcome, QStringLiteral("no-reply"));
    EXPECT_EQ(printers[0].lastMessage, QStringLiteral("Stampac ne odgovara."));
    // The recorded run also replaces the printer's port and note, though it brought no records.
    EXPECT_EQ(printers[0].port, QStringLiteral("tcp://10.0.0.5:4001"));
    EXPECT_EQ(printers[0].note, QStringLiteral("u servisu"));
    EXPECT_EQ(printers[0].held.lastReport, 6);
    EXPECT_EQ(printers[0].held.lastTicket, 20);
    // Beside the run that stored nothing, the last one that stored a harvest.
    EXPECT_EQ(printers[0].lastCompleted, harvest.started);
    EXPECT_EQ(printers[1].printer, QStringLiteral("bus-6"));
    EXPECT_EQ(printers[1].lastOutcome, QStringLiteral("interrupted"));
    // A printer without a stored harvest has 0 as its last number and an invalid time for its last
    // completed run.
    EXPECT_EQ(printers[1].held.lastTicket, 0);
    EXPECT_FALSE(printers[1].lastCompleted.isValid());
}

// What a stored harvest needs a person to look at is stored with its run; the status shows it
// for the last run that stored a harvest, also after a run that stored nothing, until a later
// harvest needs nothing.
TEST_P(StatusTest, TheLastStoredHarvestsAttentionIsListed) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    QString error;
    PrinterHarvest pending = madeHarvest(QStringLiteral("bus-7"), {1, 8}, {1, 30});
    pending.amountPending = true;
    // Ticket 12 lies inside the range 1 to 30, so its absence is a gap. With the pending amount it
    // makes the two entries expected below.
    std::erase_if(pending.tickets, [](const auto& t) { return t.number == 12; });
    const StoredHarvest stored = database->store(pending, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(stored.attention.size(), 2u);
    EXPECT_EQ(stored.attention[0].code, QStringLiteral("pending-amount"));
    EXPECT_EQ(stored.attention[1], (RunAttention{"gaps", "praznine: karte 12"}));
    // The entries come back from the database equal in code and text to those store() returned.
    EXPECT_EQ(database->status(&error).at(0).attention, stored.attention);

    const QDateTime later = pending.ended.addSecs(60);
    ASSERT_TRUE(database->recordRun(QStringLiteral("bus-7"), pending.port, pending.note, later,
                                    later.addSecs(1), QStringLiteral("busy"),
                                    QStringLiteral("Port je zauzet"), &error))
        << error.toStdString();
    PrinterStatus status = database->status(&error).at(0);
    EXPECT_EQ(status.lastOutcome, QStringLiteral("busy"));
    // The failed run moves lastRun only; the attention below belongs to this completed run and so
    // stays too.
    EXPECT_EQ(status.lastCompleted, pending.started);
    EXPECT_EQ(status.attention, stored.attention);

    // Report 8 and ticket 30 were stored before, but made records depend only on printer and
    // number, so they agree and make no conflict. Ticket 12 is not asked for again: its gap does
    // not count against this harvest, and the list becomes empty.
    PrinterHarvest clean = madeHarvest(QStringLiteral("bus-7"), {8, 9}, {30, 31});
    // A made harvest starts at the present moment, which would fall before the "busy" run set a
    // minute ahead. Moving it makes this the latest run.
    clean.started = later.addSecs(60);
    clean.ended = clean.started.addSecs(5);
    EXPECT_TRUE(database->store(clean, &error).attention.empty());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    status = database->status(&error).at(0);
    EXPECT_EQ(status.lastCompleted, clean.started);
    EXPECT_TRUE(status.attention.empty());
}

TARVIK_ON_BOTH_DATABASES(StatusTest);

}  // namespace
}  // namespace tarvik::testing
