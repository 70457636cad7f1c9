// The command line's clock set against simulated printers: a set to the computer's clock leaves
// the printer within 2 s of it, written again when the printer took the write late, or says how
// far off the printer is; a moment the printer cannot hold is refused before any port opens.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "tests/cli/cli_run.h"
#include "tests/e2e_support/printer_records.h"

namespace tarvik::testing {
namespace {

constexpr int ClockRunMs = 180000;

class CliClockTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The printer's clock against the computer's, in seconds, from the state it saves when it
    // stops (a busy printer may not have saved it yet when the command ends).
    static qint64 printerAhead(LoggedSim& printer, const QString& state) {
        printer.sim.stop();
        QString error;
        const auto held = readPrinterRecords(state, error);
        EXPECT_TRUE(held.has_value()) << error.toStdString();
        return held ? held->clockOffsetSeconds : 0;
    }

    // The different clock writes the printer received (a re-send repeats its write).
    static int writesReceived(const QString& log) {
        QSet<QByteArray> writes;
        for (const LoggedRequest& request : requestsReceived(log)) {
            if (request.frame.size() > 1 && quint8(request.frame[1]) == 0x65) {
                writes.insert(request.frame);
            }
        }
        return static_cast<int>(writes.size());
    }

    QTemporaryDir dir;
};

// The printer took the write 15 s late (a re-send set the moment again): it is written again
// with the time by then.
TEST_F(CliClockTest, SetToNowIsWrittenAgainWhenThePrinterTookItLate) {
    const QString state = path(QStringLiteral("state"));
    LoggedSim printer(
        dir, QStringLiteral("late"),
        {QStringLiteral("--state"), state, QStringLiteral("--pause-request"), QStringLiteral("65"),
         QStringLiteral("--pause-ms"), QStringLiteral("15000")});
    if (!printer.sim.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator, its state file and its frame log";
    }
    const CliRun run = runCli({"--port", printer.port(), "clock", "--set", "now"}, ClockRunMs);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("upisuje se ponovo"))) << run.err.toStdString();
    EXPECT_EQ(writesReceived(printer.log), 2);
    const qint64 ahead = printerAhead(printer, state);
    EXPECT_LE(std::abs(ahead), 2) << "the printer's clock is " << ahead << " s off the computer's";
}

// Every write taken late: after three writes the run fails and says how far off the printer's
// clock may be, no less than it is.
TEST_F(CliClockTest, SetToNowThatStaysLateSaysHowFarOffThePrinterIs) {
    const QString state = path(QStringLiteral("state"));
    LoggedSim printer(
        dir, QStringLiteral("late"),
        {QStringLiteral("--state"), state, QStringLiteral("--pause-request"),
         QStringLiteral("65x20"), QStringLiteral("--pause-ms"), QStringLiteral("6000")});
    if (!printer.sim.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator, its state file and its frame log";
    }
    const CliRun run = runCli({"--port", printer.port(), "clock", "--set", "now"}, ClockRunMs);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("sat kase se razlikuje od sata racunara do (\\d+) s i "
                                          "posle 3 upisa"))
            .match(run.err);
    ASSERT_TRUE(told.hasMatch()) << run.err.toStdString();
    EXPECT_EQ(writesReceived(printer.log), 3);
    const qint64 ahead = printerAhead(printer, state);
    EXPECT_GT(std::abs(ahead), 2) << "the printer is off the computer's clock";
    EXPECT_LE(std::abs(ahead), told.captured(1).toLongLong()) << "it is further off than told";
}

// A moment the printer cannot hold (it keeps the years 2001 to 2099) is refused before any
// port opens: even a port that does not exist is never tried.
TEST_F(CliClockTest, MomentsThePrinterCannotHoldAreRefusedFirst) {
    LoggedSim printer(dir, QStringLiteral("printer"));
    const QString missing = path(QStringLiteral("no-such-port"));
    const Refusal cases[] = {
        {"the first year after",
         {"--port", printer.port(), "clock", "--set", "2100-01-01T00:00"},
         "kasa cuva samo datume od 2001. do 2099. godine",
         true},
        {"the last year before",
         {"--port", printer.port(), "clock", "--set", "2000-12-31T23:59"},
         "kasa cuva samo datume od 2001. do 2099. godine",
         true},
        {"the last year a byte holds, on a port that does not exist",
         {"--port", missing, "clock", "--set", "2255-12-31T23:59"},
         "--set 2255-12-31T23:59: kasa cuva samo datume od 2001. do 2099. godine",
         true},
    };
    for (const Refusal& c : cases) {
        expectRefused(c);
    }
    EXPECT_EQ(printer.received(), QString());

    // The years at the ends are set.
    for (const char* moment : {"2031-01-01T00:00", "2099-12-31T23:59"}) {
        const CliRun run = runCli({"--port", printer.port(), "clock", "--set", moment});
        EXPECT_EQ(run.exitCode, 0) << moment << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(moment).replace(u'T', u' ')))
            << run.out.toStdString();
    }
}

}  // namespace
}  // namespace tarvik::testing
