// A depot's printers harvested at once by one program: every printer stored whole, each
// printer's rows equal to what its simulator saved, and no word of the database server on
// standard error.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <memory>
#include <vector>

#include "tests/cli/harvest_e2e.h"

namespace tarvik::testing {
namespace {

using DepotE2e = HarvestE2e;

constexpr int kDepot = 64;

TEST_P(DepotE2e, SixtyFourPrintersAtOnceAreEachStoredWhole) {
    std::vector<std::unique_ptr<NamedPrinter>> depot;
    Printers all;
    for (int i = 0; i < kDepot; ++i) {
        // Histories of different lengths, so that stores overlap in every way.
        depot.push_back(std::make_unique<NamedPrinter>(dir, QStringLiteral("bus-%1").arg(200 + i),
                                                       madeHistory(5 + i % 7, 40 + 9 * i, 60 + i)));
        all.push_back(depot.back().get());
    }
    const CliRun run = harvest(all, url);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto records = recordsByPrinter(run);
    ASSERT_EQ(records.size(), size_t(kDepot));
    for (const NamedPrinter* printer : all) {
        expectAdded(records, printer->name, int(printer->history.reports.size()),
                    int(printer->history.tickets.size()));
        // No store waited for another printer's, nor had to be run again after one.
        EXPECT_EQ(records.at(printer->name).value("database_retries").toInt(-1), 0)
            << printer->name.toStdString();
    }
    expectStoredAsSaved(url, all);
    // What the server says beside its answers (a warning, a notice) would reach standard error
    // through the client library.
    for (const char* word : {"WARNING", "NOTICE", "ERROR", "transaction"}) {
        EXPECT_FALSE(run.err.contains(QLatin1String(word))) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, DepotE2e, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvik::testing
