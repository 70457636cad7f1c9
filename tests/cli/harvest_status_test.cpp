// harvest-status lines and JSON objects, from what the database says of each printer.
#include "cli/harvest_status.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvik::cli {
namespace {

std::vector<PrinterStatus> printers() {
    PrinterStatus harvested;
    harvested.printer = QStringLiteral("bus17");
    harvested.port = QStringLiteral("/dev/ttyUSB3");
    harvested.lastRun = QDateTime(QDate(2026, 12, 26), QTime(20, 15, 3), Qt::UTC);
    harvested.lastOutcome = QStringLiteral("success");
    harvested.held = {250, 2524};
    harvested.history = 2;
    harvested.historyBegan = QDate(2027, 1, 3);
    harvested.openReportGaps = {5, 6, 7, 12};
    harvested.ticketConflicts = {2500};
    PrinterStatus silent;
    silent.printer = QStringLiteral("bus18");
    silent.lastRun = QDateTime(QDate(2026, 12, 26), QTime(20, 16, 0), Qt::UTC);
    silent.lastOutcome = QStringLiteral("no-reply");
    silent.lastMessage = QStringLiteral("Nema odziva\nsa porta");
    silent.history = 1;
    silent.historyBegan = QDate(2025, 3, 1);
    PrinterStatus never;
    never.printer = QStringLiteral("bus19");
    return {harvested, silent, never};
}

TEST(HarvestStatus, OneLinePerPrinter) {
    const QString local = QDateTime(QDate(2026, 12, 26), QTime(20, 15, 3), Qt::UTC)
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QStringList lines = harvestStatusLines(printers(), false);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
              QStringLiteral("bus17: poslednja berba %1 success; istorija 2 od 2027-01-03; "
                             "izvestaji do 250, karte do 2524; praznine: izvestaji 5-7, 12, karte "
                             "nema; sukobi: izvestaji nema, karte 2500")
                  .arg(local));
    // A printer of one history does not name it.
    EXPECT_TRUE(
        lines[1].contains(QStringLiteral(" no-reply (Nema odziva sa porta); izvestaji do 0")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("bus19: poslednja berba nije radjena; ")))
        << lines[2].toStdString();
}

TEST(HarvestStatus, OneJsonObjectPerPrinter) {
    const QStringList lines = harvestStatusLines(printers(), true);
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(first.value("printer").toString(), QStringLiteral("bus17"));
    EXPECT_EQ(first.value("port").toString(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(first.value("last_run").toString(), QStringLiteral("2026-12-26T20:15:03Z"));
    EXPECT_EQ(first.value("outcome").toString(), QStringLiteral("success"));
    EXPECT_EQ(first.value("history").toInt(), 2);
    EXPECT_EQ(first.value("history_began").toString(), QStringLiteral("2027-01-03"));
    EXPECT_EQ(first.value("last_report").toInt(), 250);
    EXPECT_EQ(first.value("last_ticket").toInt(), 2524);
    EXPECT_EQ(first.value("open_report_gaps").toArray(), (QJsonArray{5, 6, 7, 12}));
    EXPECT_EQ(first.value("open_ticket_gaps").toArray(), QJsonArray());
    EXPECT_EQ(first.value("ticket_conflicts").toArray(), QJsonArray{2500});
    const QJsonObject never = QJsonDocument::fromJson(lines[2].toUtf8()).object();
    EXPECT_TRUE(never.value("last_run").isNull());
    EXPECT_EQ(never.value("history").toInt(), 0);
    EXPECT_TRUE(never.value("history_began").isNull());
    EXPECT_EQ(never.value("outcome").toString(), QString());
}

}  // namespace
}  // namespace tarvik::cli
