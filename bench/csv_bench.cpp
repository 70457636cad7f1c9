// Saving and loading the 3000-row article file.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <memory>
#include <vector>

#include "files/articles_csv.h"
#include "link/encodings.h"
#include "window/grid.h"

namespace tarvik::bench {
namespace {

// Row 0 is left for the header, hence 3001 rows for 3000 articles.
std::unique_ptr<Grid> articleGrid() {
    return std::make_unique<Grid>(QStringLiteral("sgArticles"), 6, 3001,
                                  std::vector<int>{40, 172, 77, 33, 72, 98}, true, true);
}

std::unique_ptr<Grid> filledArticleGrid() {
    auto grid = articleGrid();
    for (int r = 1; r <= 3000; ++r) {
        grid->setCell(0, r, QString::number(r));
        // The name holds both quotes and the separator, so the quoting code has work to do in each
        // row.
        grid->setCell(1, r, QStringLiteral("Karta zona %1 \"mesecna\"; popust").arg(r));
        grid->setCell(2, r, QStringLiteral("%1,%2").arg(r % 500).arg(r % 100));
        // Row 1234 gets the price "234,34" and, as 1234 % 9 is 1, the second tax letter.
        grid->setCell(3, r, TaxLetters()[static_cast<size_t>(r % 9)]);
    }
    return grid;
}

void BM_ArticlesCsvSave(benchmark::State& state) {
    const auto grid = filledArticleGrid();
    for (auto _ : state) {
        benchmark::DoNotOptimize(articlesCsvBytes(*grid, QLatin1Char(';')));
    }
}

void BM_ArticlesCsvLoad(benchmark::State& state) {
    const QByteArray bytes = articlesCsvBytes(*filledArticleGrid(), QLatin1Char(';'));
    // Made once outside the timed loop, so from the second pass on the cells already hold the
    // values being loaded.
    const auto target = articleGrid();
    for (auto _ : state) {
        // A new buffer for each pass starts reading at the first byte again.
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(loadArticlesCsv(in, *target, QLatin1Char(';')));
    }
}

BENCHMARK(BM_ArticlesCsvSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticlesCsvLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik::bench
