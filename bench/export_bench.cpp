// export of 10^6 tickets from an SQLite database filled through HarvestDatabase::store(): the
// real program, from its start to its files, for each kind of table and for the PDF.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "store/harvest_database.h"
#include "tests/store_support/made_harvest.h"

namespace tarvik::bench {
namespace {

// 334 printers with 3000 tickets and 100 daily reports each: 1 002 000 tickets, stamped over
// three years.
constexpr int Printers = 334;

// Owns the temporary directory that holds both the database and the exported files; it is removed
// when the struct is destroyed at exit.
struct FilledDatabase {
    QTemporaryDir dir;
    QString url;
    QString error;
};

// Filled once for every benchmark of the run (it takes about a minute).
const FilledDatabase& filledDatabase() {
    // The static initialiser runs on the first call only, and a failure is kept in error, so each
    // later benchmark reports it instead of filling again.
    static const std::unique_ptr<FilledDatabase> filled = [] {
        auto f = std::make_unique<FilledDatabase>();
        f->url = QStringLiteral("sqlite:") + f->dir.filePath(QStringLiteral("harvest.sqlite"));
        auto database = HarvestDatabase::open(f->url, &f->error);
        // Stops at the first failed store, or at once when the database did not open.
        for (int p = 0; database && f->error.isEmpty() && p < Printers; ++p) {
            // The number is padded to three digits: printer 7 is bus007.
            database->store(testing::madeHarvest(QStringLiteral("bus%1").arg(p, 3, 10, QChar(u'0')),
                                                 {1, 100}, {1, 3000}),
                            &f->error);
        }
        return f;
    }();
    return *filled;
}

void exportRun(benchmark::State& state, const QStringList& options) {
    const FilledDatabase& filled = filledDatabase();
    if (!filled.error.isEmpty()) {
        state.SkipWithError(filled.error.toStdString().c_str());
        return;
    }
    const QStringList args =
        QStringList{
            QStringLiteral("export"),    QStringLiteral("--db"),       filled.url,
            QStringLiteral("--from"),    QStringLiteral("2024-01-01"), QStringLiteral("--to"),
            QStringLiteral("2026-12-31")} +
        options;
    // Each pass times a whole process, from its launch to its exit.
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral(TARVIK_CLI_PATH), args);
        // False after 60 seconds or when the program could not be started; either way the
        // benchmark ends with whatever it wrote to standard error.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().toStdString().c_str());
            return;
        }
    }
    // The 3000 must match the ticket range stored for each printer above.
    state.counters["tickets"] = double(Printers) * 3000;
}

void BM_ExportByConductor(benchmark::State& state) {
    // The path argument already needs filledDatabase(), so the filling is over before the timed
    // loop begins.
    exportRun(state, {QStringLiteral("--by"), QStringLiteral("conductor"),
                      filledDatabase().dir.filePath(QStringLiteral("k.csv"))});
}

void BM_ExportByArticleJson(benchmark::State& state) {
    exportRun(state, {QStringLiteral("--by"), QStringLiteral("article"), QStringLiteral("--json"),
                      filledDatabase().dir.filePath(QStringLiteral("a.json"))});
}

// Gives no --by option, and asks for the table and the PDF in a single run.
void BM_ExportByPrinterAndPdf(benchmark::State& state) {
    exportRun(state,
              {filledDatabase().dir.filePath(QStringLiteral("p.csv")), QStringLiteral("--pdf"),
               filledDatabase().dir.filePath(QStringLiteral("p.pdf"))});
}

// Real time is used because the work happens in a child process, whose CPU time is not counted in
// this one's; the fixed five passes keep the long runs bounded.
BENCHMARK(BM_ExportByConductor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByArticleJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportByPrinterAndPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tarvik::bench
