// Storing printers' harvests (3000 daily reports and 3000 tickets each, one transaction per
// printer) into SQLite and into PostgreSQL, and the size of a database per million tickets.
// PostgreSQL is a cluster of the benchmark's own (tests/support/pg-cluster), writing to disk as a
// server does.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "store/harvest_database.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::bench {
namespace {

// The cluster, started on first use and stopped when the benchmarks end.
class BenchCluster {
  public:
    static BenchCluster& instance() {
        static BenchCluster cluster;
        return cluster;
    }
    ~BenchCluster() { cluster(QStringLiteral("stop")); }
    // A new empty database on it; empty when the cluster did not start.
    QString newDatabase(const QString& name) {
        if (url_.isEmpty()) {
            return QString();
        }
        testing::RawDatabase admin(url_);
        if (!admin.isOpen() || !admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name)) ||
            !admin.run(QStringLiteral("CREATE DATABASE %1").arg(name))) {
            return QString();
        }
        return QString(url_).replace(QStringLiteral("/postgres?"),
                                     QLatin1Char('/') + name + QLatin1Char('?'));
    }

  private:
    BenchCluster() {
        if (!cluster(QStringLiteral("start"))) {
            return;
        }
        QFile file(folder_.filePath(QStringLiteral("url")));
        if (file.open(QIODevice::ReadOnly)) {
            url_ = QString::fromUtf8(file.readAll()).trimmed();
        }
    }
    bool cluster(const QString& action) {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!environment.contains(QStringLiteral("TARVIK_PG_FSYNC"))) {
            environment.insert(QStringLiteral("TARVIK_PG_FSYNC"), QStringLiteral("on"));
        }
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start(QStringLiteral(TARVIK_PG_CLUSTER), {action, folder_.path()});
        return script.waitForFinished(120000) && script.exitCode() == 0;
    }

    QTemporaryDir folder_;
    QString url_;
};

QString databaseUrl(bool postgresql, QTemporaryDir& folder, const QString& name) {
    return postgresql
               ? BenchCluster::instance().newDatabase(name)
               : QStringLiteral("sqlite:") + folder.filePath(name + QStringLiteral(".sqlite"));
}

// An evening's first harvest of a fleet of eight printers, each with 3000 new daily reports
// and 3000 new tickets, into an empty database: eight transactions, timed per printer.
void BM_StoreHarvest(benchmark::State& state) {
    constexpr int kPrinters = 8;
    const bool postgresql = state.range(0) == 1;
    std::vector<PrinterHarvest> fleet;
    for (int printer = 1; printer <= kPrinters; ++printer) {
        fleet.push_back(
            testing::madeHarvest(QStringLiteral("bus-%1").arg(printer), {1, 3000}, {1, 3000}));
    }
    double wallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QString error;
        auto database = HarvestDatabase::open(
            databaseUrl(postgresql, folder, QStringLiteral("bench_store")), &error);
        if (!database) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        QElapsedTimer wall;
        wall.start();
        state.ResumeTiming();
        for (const PrinterHarvest& harvest : fleet) {
            database->store(harvest, &error);
        }
        state.PauseTiming();
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        database.reset();
        state.ResumeTiming();
    }
    state.counters["ms_per_printer"] = wallMs / double(state.iterations() * kPrinters);
}
BENCHMARK(BM_StoreHarvest)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The bytes a database takes for 10^6 tickets (with one daily report per 100 tickets, and a
// run, state and totals per 3000 tickets), over what its empty schema takes.
void BM_DatabaseSizePerMillionTickets(benchmark::State& state) {
    constexpr int kTickets = 3000;
    constexpr int kHarvests = 334;
    const bool postgresql = state.range(0) == 1;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString url = databaseUrl(postgresql, folder, QStringLiteral("bench_size"));
        QString error;
        auto database = HarvestDatabase::open(url, &error);
        if (!database) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        testing::RawDatabase raw(url);
        const auto size = [&]() -> double {
            if (postgresql) {
                return raw.value(QStringLiteral("SELECT pg_database_size(current_database())"))
                    .toDouble();
            }
            raw.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            return double(QFileInfo(QString(url).mid(7)).size());
        };
        const double empty = size();
        for (int harvest = 1; harvest <= kHarvests; ++harvest) {
            database->store(testing::madeHarvest(QStringLiteral("bus-%1").arg(harvest),
                                                 {1, kTickets / 100}, {1, kTickets}),
                            &error);
        }
        if (postgresql) {
            raw.run(QStringLiteral("CHECKPOINT"));
        }
        state.counters["bytes_per_1e6_tickets"] =
            (size() - empty) * 1e6 / (double(kTickets) * kHarvests);
    }
}
BENCHMARK(BM_DatabaseSizePerMillionTickets)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik::bench
