// harvest-status lines and JSON objects, from what the database says of each printer.
#include "cli/harvest_status.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvik::cli {
namespace {

// Checks how the status of printers is written as text lines and as JSON objects, and which
// printers count as needing attention. Both tests take the same four printers and find each line
// by its place in the list: one harvested, one whose last run failed after an earlier success, one
// busy and never harvested successfully, and one never run. Their times are in UTC; the text shows
// them in local time, the JSON keeps them in UTC.
std::vector<PrinterStatus> printers() {
    PrinterStatus harvested;
    harvested.printer = QStringLiteral("bus17");
    harvested.port = QStringLiteral("/dev/ttyUSB3");
    harvested.lastRun = QDateTime(QDate(2026, 12, 26), QTime(20, 15, 3), Qt::UTC);
    harvested.lastOutcome = QStringLiteral("success");
    // The last run is itself the last completed one, so the text line does not name a separate
    // successful harvest.
    harvested.lastCompleted = harvested.lastRun;
    // These texts are shown as they were kept. They name gaps 5-7, while the open gaps below also
    // hold 12, so the two parts of the line may differ.
    harvested.attention = {{"gaps", "praznine: izvestaji 5-7"},
                           {"pending-amount", "iznos na cekanju: uradite dnevni izvestaj"}};
    harvested.held = {250, 2524};
    harvested.history = 2;
    harvested.historyBegan = QDate(2027, 1, 3);
    harvested.openReportGaps = {5, 6, 7, 12};
    harvested.ticketConflicts = {2500};
    PrinterStatus silent;
    silent.printer = QStringLiteral("bus18");
    silent.lastRun = QDateTime(QDate(2026, 12, 26), QTime(20, 16, 0), Qt::UTC);
    silent.lastOutcome = QStringLiteral("no-reply");
    // The line break must become a space in the text, or this printer would take two lines.
    silent.lastMessage = QStringLiteral("Nema odziva\nsa porta");
    silent.history = 1;
    silent.historyBegan = QDate(2025, 3, 1);
    // A day before the failed run, so the text has to name both moments.
    silent.lastCompleted = QDateTime(QDate(2026, 12, 25), QTime(20, 16, 0), Qt::UTC);
    PrinterStatus busy;
    busy.printer = QStringLiteral("bus20");
    busy.lastRun = silent.lastRun;
    busy.lastOutcome = QStringLiteral("busy");
    // Only the name is set: the missing times must come out as words in the text and as null in
    // the JSON.
    PrinterStatus never;
    never.printer = QStringLiteral("bus19");
    return {harvested, silent, busy, never};
}

// Converts as the expected text needs it, so the test passes in whatever time zone it runs.
QString localText(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A run that stored nothing names the last one that did; what the last stored harvest needs a
// person to look at ends the line.
TEST(HarvestStatus, OneLinePerPrinter) {
    const std::vector<PrinterStatus> all = printers();
    const QStringList lines = harvestStatusLines(all, false);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral(
                            "bus17: poslednja berba %1 success; istorija 2 od 2027-01-03; "
                            "izvestaji do 250, karte do 2524; praznine: izvestaji 5-7, 12, karte "
                            "nema; sukobi: izvestaji nema, karte 2500; paznja: praznine: izvestaji "
                            "5-7; iznos na cekanju: uradite dnevni izvestaj")
                            .arg(localText(all[0].lastRun)));
    // A printer of one history does not name it.
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral(" no-reply (Nema odziva sa porta); poslednja uspesna berba %1; izvestaji "
                       "do 0")
            .arg(localText(all[1].lastCompleted))))
        << lines[1].toStdString();
    // An empty attention list leaves the whole part out instead of writing an empty one.
    EXPECT_FALSE(lines[1].contains(QStringLiteral("paznja"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" busy; uspesne berbe jos nije bilo; ")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("bus19: poslednja berba nije radjena; ")))
        << lines[3].toStdString();
    EXPECT_TRUE(anyNeedsAttention(all));
    // A failed, busy or never run printer does not count: what decides is the attention list, not
    // the outcome of the last run.
    EXPECT_FALSE(anyNeedsAttention({all[1], all[2], all[3]}));
}

TEST(HarvestStatus, OneJsonObjectPerPrinter) {
    const QStringList lines = harvestStatusLines(printers(), true);
    ASSERT_EQ(lines.size(), 4);
    // Text that does not parse gives an empty object, so the checks below would fail on it.
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(first.value("printer").toString(), QStringLiteral("bus17"));
    EXPECT_EQ(first.value("port").toString(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(first.value("last_run").toString(), QStringLiteral("2026-12-26T20:15:03Z"));
    EXPECT_EQ(first.value("outcome").toString(), QStringLiteral("success"));
    EXPECT_EQ(first.value("history").toInt(), 2);
    EXPECT_EQ(first.value("history_began").toString(), QStringLiteral("2027-01-03"));
    EXPECT_EQ(first.value("last_report").toInt(), 250);
    EXPECT_EQ(first.value("last_ticket").toInt(), 2524);
    // The JSON lists each number, where the text shortens them to "5-7, 12". The outer parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(first.value("open_report_gaps").toArray(), (QJsonArray{5, 6, 7, 12}));
    // toArray gives an empty array for an absent field too, so this does not prove that the field
    // is written.
    EXPECT_EQ(first.value("open_ticket_gaps").toArray(), QJsonArray());
    EXPECT_EQ(first.value("ticket_conflicts").toArray(), QJsonArray{2500});
    EXPECT_EQ(first.value("last_completed").toString(), QStringLiteral("2026-12-26T20:15:03Z"));
    EXPECT_EQ(first.value("attention").toArray(),
              (QJsonArray{QJsonObject{{"code", "gaps"}, {"text", "praznine: izvestaji 5-7"}},
                          QJsonObject{{"code", "pending-amount"},
                                      {"text", "iznos na cekanju: uradite dnevni izvestaj"}}}));
    const QJsonObject silent = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(silent.value("last_completed").toString(), QStringLiteral("2026-12-25T20:16:00Z"));
    EXPECT_EQ(silent.value("attention").toArray(), QJsonArray());
    const QJsonObject never = QJsonDocument::fromJson(lines[3].toUtf8()).object();
    // True only for a field that is present with the value null; an absent one would be undefined
    // and fail here.
    EXPECT_TRUE(never.value("last_run").isNull());
    EXPECT_EQ(never.value("history").toInt(), 0);
    EXPECT_TRUE(never.value("history_began").isNull());
    EXPECT_TRUE(never.value("last_completed").isNull());
    // Null, an absent field and an empty string all pass, since toString gives an empty text for
    // each.
    EXPECT_EQ(never.value("outcome").toString(), QString());
}

}  // namespace
}  // namespace tarvik::cli
