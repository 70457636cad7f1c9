// The ranges a harvest reads, chosen from a printer's state and what the database holds, and
// the number lists of its results.
#include "cli/harvest_plan.h"

#include <gtest/gtest.h>

namespace tarvik::cli {
namespace {

// Checks the choices of a harvest without a printer or a database. planHarvest turns the printer's
// state and the held numbers into one range for each kind, with notes where the printer's
// numbering is not simply continued or not read to its end. The ranges start at the last number
// held, not after it, so that overlapDifference can compare that record with the one read again
// and call for a reading from 1. numberList writes numbers as short text.
TEST(HarvestPlan, RangesFollowTheStateAndWhatTheDatabaseHolds) {
    const struct {
        const char* what;
        // An open report is not read, so the range ends one below it: 251 gives 250, while 1 and 0
        // both give the empty range 1 to 0.
        int report;  // the printer's current (open) report
        // This ticket is itself read, so 2524 ends the range at 2524; anything above 3000 is cut
        // to 3000.
        int lastTicket;
        HeldNumbers held;
        // Starts both ranges at 1 whatever is held; the limit of 3000 still applies.
        bool recheck;
        NumberRange reports;
        NumberRange tickets;
        // One note for each kind that went back or passes 3000. When the tickets alone go back
        // there is one note, yet both ranges start again from 1.
        int notes;
    } cases[] = {
        {"nothing held", 251, 2524, {0, 0}, false, {1, 250}, {1, 2524}, 0},
        {"from the last held, read again",
         251,
         2524,
         {240, 2500},
         false,
         {240, 250},
         {2500, 2524},
         0},
        {"nothing new: the last held alone",
         251,
         2524,
         {250, 2524},
         false,
         {250, 250},
         {2524, 2524},
         0},
        {"an empty printer", 0, 0, {0, 0}, false, {1, 0}, {1, 0}, 0},
        {"the first report still open", 1, 3, {0, 0}, false, {1, 0}, {1, 3}, 0},
        {"numbering went back", 11, 40, {250, 2524}, false, {1, 10}, {1, 40}, 2},
        {"a memory cleared", 0, 0, {250, 2524}, false, {1, 0}, {1, 0}, 2},
        {"the tickets alone went back: both from 1",
         251,
         40,
         {240, 2500},
         false,
         {1, 250},
         {1, 40},
         1},
        {"recheck", 251, 2524, {250, 2524}, true, {1, 250}, {1, 2524}, 0},
        {"numbers past 3000", 3106, 65000, {0, 2990}, false, {1, 3000}, {2990, 3000}, 2},
        {"the last held is 3000", 3106, 3000, {3000, 3000}, false, {3000, 3000}, {3000, 3000}, 1},
        {"recheck past 3000", 3002, 3001, {3000, 3000}, true, {1, 3000}, {1, 3000}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StateSnapshot state;
        state.report = c.report;
        state.lastTicket = c.lastTicket;
        const HarvestPlan plan = planHarvest(state, c.held, c.recheck);
        EXPECT_EQ(plan.reports.from, c.reports.from);
        EXPECT_EQ(plan.reports.to, c.reports.to);
        EXPECT_EQ(plan.tickets.from, c.tickets.from);
        EXPECT_EQ(plan.tickets.to, c.tickets.to);
        EXPECT_EQ(plan.notes.size(), c.notes) << plan.notes.join('\n').toStdString();
    }
}

TEST(HarvestPlan, NotesNameTheNumbers) {
    StateSnapshot state;
    state.report = 3106;
    state.lastTicket = 40;
    // Report 3106 is open, so 3105 is the last closed one and passes the limit; ticket 40 is below
    // the 2524 held, so the numbering began again. The reports' note comes first.
    const HarvestPlan plan = planHarvest(state, {2990, 2524}, false);
    ASSERT_EQ(plan.notes.size(), 2);
    EXPECT_EQ(
        plan.notes[0],
        QStringLiteral("uredjaj ima izvestaje do broja 3105; citaju se izvestaji do broja 3000"));
    EXPECT_EQ(plan.notes[1],
              QStringLiteral("poslednja karta uredjaja je broj 40, a baza ima karte do broja 2524: "
                             "numeracija je krenula ispocetka (nova istorija), citaju se izvestaji "
                             "i karte od broja 1"));
}

// The last report and ticket held, read again: another record of either makes the harvest read
// from number 1; one not read again (skipped by the printer) or nothing held says nothing.
TEST(HarvestPlan, TheLastRecordsHeldReadOtherwiseAreNamed) {
    const DailyReportRecord report{40, {30, 21, 9, 2, 25}, 120, 5000, 1234567};
    const TicketRecord ticket{150, {10, 8, 9, 2, 25}, 40, 17, 3, 5000, 0, 4};
    DailyReportRecord otherReport = report;
    // One changed field, with the number left alone, is enough to make it another record.
    otherReport.stamp.year += 1;
    TicketRecord otherTicket = ticket;
    otherTicket.article += 1;
    // The held numbers 40 and 150 are those of the two records, so the records read again can be
    // matched to them by number.
    const HeldNumbers held{40, 150, 1, report, ticket};
    const struct {
        const char* what;
        HeldNumbers held;
        std::vector<DailyReportRecord> reports;
        std::vector<TicketRecord> tickets;
        // The beginning of the note, or empty where no note may be given.
        const char* says;
    } cases[] = {
        {"nothing held", {}, {otherReport}, {otherTicket}, ""},
        {"both as held", held, {report}, {ticket}, ""},
        {"not read again", held, {}, {}, ""},
        {"the report", held, {otherReport}, {ticket}, "izvestaj 40 u uredjaju nije kao u bazi"},
        {"the ticket", held, {report}, {otherTicket}, "karta 150 u uredjaju nije kao u bazi"},
        {"both", held, {otherReport}, {otherTicket}, "izvestaj 40 i karta 150 u uredjaju nisu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString note = overlapDifference(c.held, c.reports, c.tickets);
        if (*c.says == '\0') {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
            continue;
        }
        EXPECT_TRUE(note.startsWith(QLatin1String(c.says))) << note.toStdString();
        // The ending is the same whichever kind differs, because one differing record sends both
        // kinds back to 1.
        EXPECT_TRUE(note.endsWith(QStringLiteral(": citaju se izvestaji i karte od broja 1")));
    }
}

// The input may be unsorted and hold duplicates: 12, 6, 5, 7, 6 becomes "5-7, 12". Two neighbours
// already make a run, as in "2999-3000", while 1, 3, 5 stay apart.
TEST(HarvestPlan, NumberListsShortenRuns) {
    const struct {
        std::vector<int> numbers;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{7}, "7"},
        {{5, 6, 7, 12}, "5-7, 12"},
        {{12, 6, 5, 7, 6}, "5-7, 12"},
        {{1, 3, 5}, "1, 3, 5"},
        {{2999, 3000, 1}, "1, 2999-3000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberList(c.numbers), QString::fromLatin1(c.text));
    }
}

}  // namespace
}  // namespace tarvik::cli
