// What a stored harvest needs a person to look at: the list made from the harvest and what its
// store found, and the column it is kept in.
#include "store/run_attention.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Attention = std::vector<RunAttention>;

// Keeping the codes in list order lets one comparison check which entries were made, how many and
// in what order; the wording is left to the next test.
std::vector<QString> codes(const Attention& attention) {
    std::vector<QString> list;
    for (const RunAttention& a : attention) {
        list.push_back(a.code);
    }
    return list;
}

TEST(RunAttention, OneEntryPerCaseInItsOrder) {
    struct Case {
        const char* what;
        bool pending;
        int openReport;
        int lastTicket;
        bool newHistory;
        std::vector<int> reportGaps;
        std::vector<int> ticketConflicts;
        std::vector<QString> codes;
    };
    // The two limits are counted differently. The state's report is the open one, so 3001 means
    // that 3000 is the last finished and nothing is listed, while 3002 puts report 3001 past the
    // limit. The last ticket counts itself, so 3000 is still within it and 3001 is not.
    const Case cases[] = {
        {"nothing", false, 3001, 3000, false, {}, {}, {}},
        {"a pending amount", true, 12, 40, false, {}, {}, {"pending-amount"}},
        {"reports past the last that can be read", false, 3002, 40, false, {}, {}, {"past-3000"}},
        {"both kinds past it", false, 3002, 3001, false, {}, {}, {"past-3000", "past-3000"}},
        {"a new history", false, 12, 40, true, {}, {}, {"new-history"}},
        {"gaps and conflicts", false, 12, 40, false, {5, 6, 7, 12}, {9}, {"gaps", "conflicts"}},
        {"all of them",
         true,
         3010,
         40,
         true,
         {3},
         {9},
         {"pending-amount", "past-3000", "new-history", "gaps", "conflicts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterHarvest harvest;
        harvest.amountPending = c.pending;
        harvest.state.report = c.openReport;
        harvest.state.lastTicket = c.lastTicket;
        StoredHarvest stored;
        stored.newHistory = c.newHistory;
        // The history's number and first day are set in every case, so the case "nothing" also
        // shows that they add no entry unless newHistory is true.
        stored.history = 2;
        stored.historyBegan = QDate(2027, 1, 3);
        stored.reportGaps = c.reportGaps;
        stored.ticketConflicts = c.ticketConflicts;
        EXPECT_EQ(codes(runAttention(harvest, stored)), c.codes);
    }
}

TEST(RunAttention, TheTextsSayWhatToLookAtOrDo) {
    PrinterHarvest harvest;
    harvest.amountPending = true;
    harvest.state.report = 3121;
    harvest.state.lastTicket = 3004;
    StoredHarvest stored;
    stored.newHistory = true;
    stored.history = 2;
    stored.historyBegan = QDate(2027, 1, 3);
    stored.reportGaps = {5, 6, 7, 12};
    stored.ticketGaps = {30};
    stored.reportConflicts = {2};
    const Attention attention = runAttention(harvest, stored);
    ASSERT_EQ(attention.size(), 6u);
    EXPECT_EQ(attention[0].text, QStringLiteral("iznos na cekanju: uradite dnevni izvestaj"));
    // The open report 3121 gives 3120 as the last one the device has, so the missing range is
    // 3001-3120.
    EXPECT_EQ(attention[1].text,
              QStringLiteral("uredjaj ima izvestaje do broja 3120, a citaju se samo brojevi do "
                             "3000: izvestaji 3001-3120 nisu u bazi; neka servis isprazni memoriju "
                             "uredjaja po uputstvu proizvodjaca (berba zatim cita novu istoriju od "
                             "broja 1)"));
    // Here the last ticket is itself missing: 3004 stays the end of the range, without the step
    // back by one that reports take.
    EXPECT_TRUE(attention[2].text.startsWith(
        QStringLiteral("uredjaj ima karte do broja 3004, a citaju se samo brojevi do 3000: karte "
                       "3001-3004 nisu u bazi; ")))
        << attention[2].text.toStdString();
    EXPECT_TRUE(attention[3].text.startsWith(QStringLiteral("nova istorija 2 od 2027-01-03")))
        << attention[3].text.toStdString();
    // Neighbouring numbers are joined and single ones stand alone: 5, 6, 7, 12 becomes "5-7, 12".
    // Reports come before tickets within the one entry.
    EXPECT_EQ(attention[4].text, QStringLiteral("praznine: izvestaji 5-7, 12, karte 30"));
    // Without ticket conflicts the text has no part for tickets at all.
    EXPECT_EQ(attention[5].text, QStringLiteral("sukobi: izvestaji 2"));
}

TEST(RunAttention, TheColumnGivesBackWhatWasStored) {
    // The entries stand in another order than runAttention gives, and one text has quotes and a
    // letter outside ASCII, so the column has to keep order, escaping and encoding.
    const Attention attention{{QStringLiteral("gaps"), QStringLiteral("praznine: karte 3")},
                              {QStringLiteral("pending-amount"), QStringLiteral("a \"b\" č")}};
    EXPECT_EQ(attentionFromColumn(attentionColumn(attention)), attention);
    EXPECT_EQ(attentionColumn({}), QStringLiteral(""));
    // A column that is empty, cut short, an object instead of a list, or no JSON at all reads as
    // no entries.
    for (const char* column : {"", "[", "{\"code\":\"gaps\"}", "not json"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(attentionFromColumn(QString::fromUtf8(column)).empty());
    }
}

}  // namespace
}  // namespace tarvik
