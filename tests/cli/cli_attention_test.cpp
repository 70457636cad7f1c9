// What a person must look at after a harvest, end to end against simulated printers on SQLite
// and PostgreSQL: exit status 4 and the attention list in --json and on stderr, stored with the
// run for harvest-status; a printer with an amount pending read whole in restricted service
// mode, and one whose refusal there ends it; a printer past ticket 3000. (Gaps and conflicts:
// cli_harvest_test.cpp; a new history: cli_history_test.cpp.)
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "tests/cli/cli_run.h"
#include "tests/cli/harvest_e2e.h"
#include "tests/e2e_support/printer_history.h"

namespace tarvik::testing {
namespace {

using AttentionE2e = HarvestE2e;

const QString PendingText = QStringLiteral("iznos na cekanju: uradite dnevni izvestaj");

QJsonArray attentionOf(const QString& code, const QString& text) {
    return QJsonArray{QJsonObject{{"code", code}, {"text", text}}};
}

// Three printers at once: one with an amount pending is read whole in restricted service mode
// and needs attention; one that refuses a ticket there stores nothing but its run, named with
// its message, step and ticket; one without anything stores its records. The failure wins the
// exit status. Once the daily report is made the printer needs nothing more.
TEST_P(AttentionE2e, APendingAmountIsHarvestedInRestrictedServiceMode) {
    NamedPrinter pending(dir, "bus30", madeHistory(25, 80, 60), {"--pending-amount"});
    NamedPrinter refusing(dir, "bus31", madeHistory(10, 30, 61),
                          {"--pending-amount", "--refuse-pending", "b1:7"});
    NamedPrinter clean(dir, "bus32", madeHistory(5, 12, 62));
    const CliRun run = harvest({&pending, &refusing, &clean}, url);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    auto records = recordsByPrinter(run);

    const QJsonObject& read = records["bus30"];
    EXPECT_EQ(read.value("outcome").toString(), QStringLiteral("needs-attention"));
    EXPECT_EQ(read.value("status").toInt(), 4);
    EXPECT_EQ(read.value("message").toString(), PendingText);
    EXPECT_EQ(read.value("attention").toArray(), attentionOf("pending-amount", PendingText));
    EXPECT_EQ(read.value("reports_added").toInt(), 25);
    EXPECT_EQ(read.value("tickets_added").toInt(), 80);
    EXPECT_TRUE(run.err.contains(QStringLiteral("bus30: paznja: ") + PendingText))
        << run.err.toStdString();
    expectStoredAsSaved(url, pending);

    const QJsonObject& refused = records["bus31"];
    EXPECT_EQ(refused.value("outcome").toString(), QStringLiteral("refused"));
    EXPECT_EQ(refused.value("message").toString(),
              QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj (korak tickets, "
                             "karta 7)"));
    EXPECT_EQ(refused.value("attention").toArray(), QJsonArray());
    const StoredRows nothing = rowsOf(url, "bus31");
    EXPECT_EQ(nothing.reportRows + nothing.ticketRows, 0);
    EXPECT_EQ(nothing.runs, std::vector<QString>{"refused"});

    expectAdded(records, "bus32", 5, 12);
    EXPECT_EQ(records["bus32"].value("attention").toArray(), QJsonArray());
    expectStoredAsSaved(url, clean);

    const auto status = statusByPrinter(url, 4);
    EXPECT_EQ(status.at("bus30").value("attention").toArray(),
              attentionOf("pending-amount", PendingText));
    EXPECT_EQ(status.at("bus32").value("attention").toArray(), QJsonArray());
    const CliRun lines = runCli({"harvest-status", "--db", url});
    EXPECT_EQ(lines.exitCode, 4);
    EXPECT_TRUE(lines.out.contains(QStringLiteral("; paznja: ") + PendingText + '\n'))
        << lines.out.toStdString();

    // The daily report is made: the same records, no amount pending.
    pending.stop();
    NamedPrinter reported(dir, "bus30", pending.saved());
    const CliRun next = harvest({&reported, &clean}, url);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    records = recordsByPrinter(next);
    expectAdded(records, "bus30", 0, 0);
    EXPECT_EQ(records["bus30"].value("attention").toArray(), QJsonArray());
    EXPECT_EQ(statusByPrinter(url).at("bus30").value("attention").toArray(), QJsonArray());
}

// Tickets are read up to 3000, the last a read can ask for; the printer holds 3004. The four
// cannot be read: the run needs attention and says what the administrator must do.
TEST_P(AttentionE2e, APrinterPastTicket3000SaysWhatToDo) {
    NamedPrinter full(dir, "bus33", madeHistory(3, 3004, 63));
    const CliRun run = harvest({&full}, url);
    ASSERT_EQ(run.exitCode, 4) << run.err.toStdString();
    const QJsonObject record = recordsByPrinter(run)["bus33"];
    EXPECT_EQ(record.value("tickets_added").toInt(), 3000);
    EXPECT_EQ(record.value("attention").toArray(),
              attentionOf("past-3000",
                          QStringLiteral("uredjaj ima karte do broja 3004, a citaju se samo "
                                         "brojevi do 3000: karte 3001-3004 nisu u bazi; neka "
                                         "servis isprazni memoriju uredjaja po uputstvu "
                                         "proizvodjaca (berba zatim cita novu istoriju od broja "
                                         "1)")));
    PrinterHistory readable = full.saved();
    for (int n = 3001; n <= 3004; ++n) {
        readable.tickets.erase(n);
    }
    expectRecordsAsSaved(url, full.name, readable);
    EXPECT_EQ(rowsOf(url, full.name).state, readable.state);

    // Every evening until the memory is emptied.
    const CliRun again = harvest({&full}, url);
    EXPECT_EQ(again.exitCode, 4) << again.err.toStdString();
    EXPECT_EQ(recordsByPrinter(again)["bus33"].value("tickets_added").toInt(), 0);
    EXPECT_EQ(statusByPrinter(url, 4).at("bus33").value("attention").toArray().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, AttentionE2e, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvik::testing
