// export of 10^6 daily reports and 10^6 tickets from an SQLite database filled through
// HarvestDatabase::store(): the real program, from its start to its files, for each kind of
// table and for the PDF, each run in turn with the sqlite3 shell computing the same sums from
// the same file, so that a busy machine slows both alike. Counters: the export's and the
// shell's wall milliseconds (medians of the iterations), their ratio, and the export's peak
// memory. TARVIK_CLI names another build of the command line to measure instead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "store/harvest_database.h"
#include "tests/store_support/made_harvest.h"

extern char** environ;

namespace tarvik::bench {
namespace {

// 334 printers with 3000 daily reports and 3000 tickets each: 1 002 000 of each, the reports
// stamped over eight years and the tickets over five months of 2024.
constexpr int Printers = 334;
constexpr int PerPrinter = 3000;

struct FilledDatabase {
    QTemporaryDir dir;
    QString path;
    QString error;
};

// Filled once for every benchmark of the run (it takes about a minute).
const FilledDatabase& filledDatabase() {
    static const std::unique_ptr<FilledDatabase> filled = [] {
        auto f = std::make_unique<FilledDatabase>();
        f->path = f->dir.filePath(QStringLiteral("harvest.sqlite"));
        auto database = HarvestDatabase::open(QStringLiteral("sqlite:") + f->path, &f->error);
        for (int p = 0; database && f->error.isEmpty() && p < Printers; ++p) {
            database->store(testing::madeHarvest(QStringLiteral("bus%1").arg(p, 3, 10, QChar(u'0')),
                                                 {1, PerPrinter}, {1, PerPrinter}),
                            &f->error);
        }
        return f;
    }();
    return *filled;
}

struct Finished {
    double milliseconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs the program to its end, its standard output to /dev/null.
Finished runToEnd(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (spawned != 0) {
        return finished;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    finished.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    finished.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    finished.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return finished;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A file of the benchmark's folder.
std::string fileNamed(const char* name) {
    return filledDatabase().dir.filePath(QLatin1String(name)).toStdString();
}

// The export with these options, and the sqlite3 shell with the sums the table holds.
void exportBeside(benchmark::State& state, const std::vector<std::string>& options,
                  const std::string& sums) {
    const FilledDatabase& filled = filledDatabase();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!filled.error.isEmpty() || shell.isEmpty()) {
        state.SkipWithError(filled.error.isEmpty() ? "no sqlite3 shell (scripts/install-deps)"
                                                   : filled.error.toStdString().c_str());
        return;
    }
    const QByteArray other = qgetenv("TARVIK_CLI");
    std::vector<std::string> exporting{other.isEmpty() ? TARVIK_CLI_PATH : other.toStdString(),
                                       "export",
                                       "--db",
                                       "sqlite:" + filled.path.toStdString(),
                                       "--from",
                                       "2024-01-01",
                                       "--to",
                                       "2026-12-31"};
    exporting.insert(exporting.end(), options.begin(), options.end());
    const std::vector<std::string> summing{shell.toStdString(), "-readonly",
                                           filled.path.toStdString(), sums};
    std::vector<double> program;
    std::vector<double> peer;
    double peak = 0;
    for (auto _ : state) {
        const Finished exported = runToEnd(exporting);
        const Finished summed = runToEnd(summing);
        if (!exported.ok || !summed.ok) {
            state.SkipWithError(exported.ok ? "the sqlite3 shell failed" : "the export failed");
            return;
        }
        program.push_back(exported.milliseconds);
        peer.push_back(summed.milliseconds);
        peak = std::max(peak, exported.peakMiB);
    }
    state.counters["export_ms"] = median(program);
    state.counters["sqlite3_ms"] = median(peer);
    state.counters["ratio"] = median(program) / median(peer);
    state.counters["export_MiB"] = peak;
}

// The shell's sums are the export's: the period's records by their stamps, and the records
// without a valid moment by their raw date.
const std::string InPeriod =
    " WHERE stamp >= '2024-01-01 00:00:00' AND stamp <= '2026-12-31 23:59:59'";
const std::string RawDate = "stamp_year, stamp_month, stamp_day";

std::string ticketsBy(const std::string& key) {
    const std::string counts = ", COUNT(*), SUM(discount > 0) FROM tickets";
    return "SELECT printer_id, " + key + counts + InPeriod + " GROUP BY printer_id, " + key +
           "; SELECT printer_id, " + RawDate + ", " + key + counts +
           " WHERE stamp IS NULL GROUP BY printer_id, " + RawDate + ", " + key + ";";
}

std::string reportsBy(const std::string& group) {
    const std::string sums = ", COUNT(*), SUM(tickets), SUM(amount) FROM daily_reports";
    return "SELECT " + group + sums + InPeriod + " GROUP BY " + group + "; SELECT printer_id, " +
           RawDate + sums + " WHERE stamp IS NULL GROUP BY printer_id, " + RawDate + ";";
}

void BM_ExportByConductor(benchmark::State& state) {
    exportBeside(state, {"--by", "conductor", fileNamed("k.csv")}, ticketsBy("conductor"));
}

void BM_ExportByArticleJson(benchmark::State& state) {
    exportBeside(state, {"--by", "article", "--json", fileNamed("a.json")}, ticketsBy("article"));
}

void BM_ExportByPrinter(benchmark::State& state) {
    exportBeside(state, {fileNamed("p.csv")}, reportsBy("printer_id"));
}

void BM_ExportByDay(benchmark::State& state) {
    exportBeside(state, {"--by", "day", fileNamed("d.csv")}, reportsBy(RawDate));
}

// The PDF's pages need each printer's reports of each day.
void BM_ExportByPrinterAndPdf(benchmark::State& state) {
    exportBeside(state, {fileNamed("p.csv"), "--pdf", fileNamed("p.pdf")},
                 reportsBy("printer_id, " + RawDate));
}

BENCHMARK(BM_ExportByConductor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByArticleJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByPrinter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByPrinterAndPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tarvik::bench
