// A printer is one printer whatever the letter case of its name: in every store and look-up,
// in a rename, and in a database of the version before, which held two spellings as two
// printers.
#include <gtest/gtest.h>

#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"
#include "tests/store_support/stored_records.h"
#include "tests/store_support/version_one.h"

namespace tarvik::testing {
namespace {

using PrinterNamesTest = StoreTest;

// Changes the name only, on a copy. The records stay those made for the original name, so a
// harvest under another spelling agrees with what is held; making it directly under the new name
// could give other records.
PrinterHarvest spelled(PrinterHarvest harvest, const QString& name) {
    harvest.printer = name;
    return harvest;
}

// Sorted by id, so the rows do not move when a name changes its spelling.
std::vector<QVariantList> printerRows(RawDatabase& raw) {
    return raw.rows(QStringLiteral("SELECT name, name_key, port FROM printers ORDER BY id"));
}

TEST_P(PrinterNamesTest, TwoSpellingsOfANameAreOnePrinterWithTheNameLastGiven) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    const PrinterHarvest harvest = madeHarvest(QStringLiteral("bus-101"), {1, 20}, {1, 50});
    storeOk(*database, harvest);
    // Report 20 and ticket 50 overlap the first harvest and are alike, so only reports 21 and 22
    // and tickets 51 to 55 are new.
    PrinterHarvest later = spelled(madeHarvest(QStringLiteral("bus-101"), {20, 22}, {50, 55}),
                                   QStringLiteral("BUS-101"));
    // The printer's row takes the port as well as the spelling from the latest harvest.
    later.port = QStringLiteral("/dev/ttyUSB9");
    const StoredHarvest stored = storeOk(*database, later);
    EXPECT_EQ(stored.history, 1);
    EXPECT_EQ(stored.reportsAdded, 2);
    EXPECT_EQ(stored.ticketsAdded, 5);
    EXPECT_EQ(stored.reportConflicts, std::vector<int>{});
    QString error;
    // The second spelling has not been stored at this point, so the look-up cannot depend on an
    // exact match with a stored name.
    for (const QString& name : {QStringLiteral("bus-101"), QStringLiteral("Bus-101")}) {
        EXPECT_EQ(database->held(name, &error).lastTicket, 55) << name.toStdString();
    }
    RawDatabase raw(url_);
    // The name keeps the letters last given, while name_key holds the lower-case form that is the
    // same for each spelling.
    EXPECT_EQ(printerRows(raw),
              (std::vector<QVariantList>{{QStringLiteral("BUS-101"), QStringLiteral("bus-101"),
                                          QStringLiteral("/dev/ttyUSB9")}}));
    EXPECT_EQ(raw.count(QStringLiteral("tickets")), 55);
    // A silent run under a third spelling is the same printer too.
    ASSERT_TRUE(database->recordRun(QStringLiteral("Bus-101"), later.port, later.note, later.ended,
                                    later.ended, QStringLiteral("no-reply"), QString(), &error))
        << error.toStdString();
    // The run stored no records, yet it found the existing printer and still changed its name to
    // the spelling given.
    EXPECT_EQ(raw.count(QStringLiteral("printers")), 1);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT name FROM printers")).toString(),
              QStringLiteral("Bus-101"));
}

TEST_P(PrinterNamesTest, ARenameKeepsEveryHistoryAndRefusesNamesOfNoneOrOfAnother) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    const QString bus = QStringLiteral("bus-7");
    storeOk(*database, madeHarvest(bus, {1, 30}, {1, 90}));
    // Far lower numbers than the 30 and 90 held, with records made for another name, so the store
    // begins history 2. The rename then has two histories to carry along.
    const PrinterHarvest reset = spelled(madeHarvest(QStringLiteral("reset"), {1, 5}, {1, 9}), bus);
    ASSERT_TRUE(storeOk(*database, reset).newHistory);
    // A second printer, whose name the refused rename below tries to take in other letters.
    storeOk(*database, madeHarvest(QStringLiteral("bus-9"), {1, 2}, {1, 2}));

    QString error;
    // The old name is given in other letters than those stored, and must still be found.
    EXPECT_TRUE(database->rename(QStringLiteral("BUS-7"), QStringLiteral("kombi-3"), &error))
        << error.toStdString();
    // The first case fails because bus-7 has just become kombi-3, so no printer has that name now.
    // The second fails because BUS-9 and bus-9 are one name; its message gives the name asked for
    // and then the one stored.
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } refused[] = {
        {"bus-7", "bus-70", "u bazi nema stampaca bus-7"},
        {"kombi-3", "BUS-9", "ime BUS-9 vec nosi drugi stampac u bazi (bus-9)"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(database->rename(QLatin1String(r.from), QLatin1String(r.to), &error));
        EXPECT_EQ(error, QLatin1String(r.says));
    }
    // Its own name in other letters is no other printer's.
    EXPECT_TRUE(database->rename(QStringLiteral("kombi-3"), QStringLiteral("Kombi-3"), &error))
        << error.toStdString();

    const auto printers = database->status(&error);
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].printer, QStringLiteral("Kombi-3"));
    // The printer's standing is that of its newest history: ticket 9 from after the reset, not
    // ticket 90 from history 1.
    EXPECT_EQ(printers[0].history, 2);
    EXPECT_EQ(printers[0].held.lastTicket, 9);
    RawDatabase raw(url_);
    // The expected tickets are made for bus-7, since a rename changes the printer's row and leaves
    // its records as they were.
    EXPECT_EQ(storedTickets(raw, QStringLiteral("Kombi-3"), 1),
              madeHarvest(bus, {}, {1, 90}).tickets);
    EXPECT_EQ(storedTickets(raw, QStringLiteral("Kombi-3"), 2), reset.tickets);
    // The next harvest under the new name goes on where the printer's history stands.
    const StoredHarvest next = storeOk(*database, spelled(reset, QStringLiteral("kombi-3")));
    // The same records under a lower-case spelling are compared with history 2, where they are all
    // held, so no third history begins and nothing is added.
    EXPECT_EQ(next.history, 2);
    EXPECT_EQ(next.reportsAdded + next.ticketsAdded, 0);
}

// A database of version 1 that holds bus-101 and, harvested later, BUS-101: the migration makes
// them one printer, the first seen, with the later spelling. Of BUS-101's records, those bus-101
// lacks move, those it holds alike go, those it holds otherwise become conflicts; runs, states,
// gaps and conflicts move.
TEST_P(PrinterNamesTest, TheMigrationMakesOnePrinterOfTwoSpellings) {
    const QString lower = QStringLiteral("bus-101");
    const PrinterHarvest first = madeHarvest(lower, {1, 30}, {1, 100});
    // Made for the lower-case name, so reports 20 to 30 and tickets 80 to 100 match the first
    // harvest until the changes below.
    PrinterHarvest second = spelled(madeHarvest(lower, {20, 40}, {80, 150}), "BUS-101");
    second.started = first.started.addDays(1);
    second.ended = second.started.addSecs(60);
    // The range starts at 20, so index 5 is report 25; the tickets start at 80, so index 10 is
    // ticket 90. Both lie in the overlap, where a difference must become a conflict.
    second.reports[5].amount += 7;                                        // report 25
    // Moves to the next conductor and from 9 back to 1, so the value differs for each conductor
    // from 1 to 9.
    second.tickets[10].conductor = 1 + second.tickets[10].conductor % 9;  // ticket 90
    // Ticket 120 is beyond what the first harvest read, so neither spelling holds it and its gap
    // must outlive the merge.
    std::erase_if(second.tickets, [](const auto& t) { return t.number == 120; });
    const PrinterHarvest other = madeHarvest(QStringLiteral("kombi-2"), {1, 3}, {1, 3});
    qint64 secondRun = 0;
    {
        // The block closes the old database before openDatabase opens the same one and migrates
        // it.
        VersionOneDatabase old(url_);
        ASSERT_TRUE(old.isOpen());
        // The unrelated printer is stored between the two spellings, so the printers to be merged
        // are not neighbours, and it must come through unchanged.
        old.store(first);
        old.store(other);
        // The run's id is kept because the migrated conflicts must still name the run that read
        // the differing records.
        secondRun = old.store(second);
    }
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);

    RawDatabase raw(url_);
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT name, name_key FROM printers ORDER BY name_key")),
              (std::vector<QVariantList>{{QStringLiteral("BUS-101"), lower},
                                         {QStringLiteral("kombi-2"), QStringLiteral("kombi-2")}}));
    // What one printer would hold after both harvests: 1 to 30 and 1 to 100 from the first, the
    // rest moved over from the second. Report 25 and ticket 90 are expected unaltered, because the
    // first printer's records win.
    const PrinterHarvest all = madeHarvest(lower, {1, 40}, {1, 150});
    std::vector<TicketRecord> tickets = all.tickets;
    std::erase_if(tickets, [](const auto& t) { return t.number == 120; });
    EXPECT_EQ(storedReports(raw, QStringLiteral("BUS-101"), 1), all.reports);
    EXPECT_EQ(storedTickets(raw, QStringLiteral("BUS-101"), 1), tickets);
    // Only the two altered records become conflicts. The other overlapping ones were alike and
    // leave no trace.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT c.kind, c.number, c.run_id, c.history, c.amount "
                                      "FROM record_conflicts c ORDER BY c.kind, c.number")),
              (std::vector<QVariantList>{
                  {QStringLiteral("report"), 25, secondRun, 1, qint64(second.reports[5].amount)},
                  {QStringLiteral("ticket"), 90, secondRun, 1, QVariant()}}));
    // One run from each spelling; the run of kombi-2 must not be drawn in.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT COUNT(*) FROM harvest_runs r JOIN printers p ON "
                                      "p.id = r.printer_id WHERE p.name = 'BUS-101'")),
              (std::vector<QVariantList>{{2}}));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT COUNT(*) FROM state_snapshots s JOIN printers p "
                                      "ON p.id = s.printer_id WHERE p.name = 'BUS-101'")),
              (std::vector<QVariantList>{{2}}));
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT g.number, g.history FROM record_gaps g JOIN "
                                      "printers p ON p.id = g.printer_id WHERE p.name = "
                                      "'BUS-101'")),
              (std::vector<QVariantList>{{120, 1}}));
    // History 1 of each, begun on its first ticket's day.
    EXPECT_EQ(
        raw.rows(QStringLiteral("SELECT h.history, CAST(h.began AS TEXT), h.reason FROM "
                                "printer_histories h ORDER BY h.printer_id")),
        (std::vector<QVariantList>{{1, QStringLiteral("2024-01-01"), QStringLiteral("first")},
                                   {1, QStringLiteral("2024-01-01"), QStringLiteral("first")}}));

    // Harvested on under either spelling: what follows, into history 1.
    const StoredHarvest next = storeOk(*database, madeHarvest(lower, {40, 42}, {150, 151}));
    EXPECT_EQ(next.history, 1);
    // Report 40 and ticket 150 came over from the second spelling and match, so only reports 41
    // and 42 and ticket 151 are added.
    EXPECT_EQ(next.reportsAdded, 2);
    EXPECT_EQ(next.ticketsAdded, 1);
    EXPECT_EQ(next.reportConflicts, std::vector<int>{});
}

TARVIK_ON_BOTH_DATABASES(PrinterNamesTest);

}  // namespace
}  // namespace tarvik::testing
