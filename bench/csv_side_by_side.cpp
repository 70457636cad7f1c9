// The article file's save and load beside a plain writer and reader of the same format: the
// whole file built (or read) at once, split into lines and fields, converted from and to
// Windows-1251 once. Both fill the same grid with the same 3000 rows, and both give the same
// bytes. Usage: csv_side_by_side ROUNDS
// Prints, for the save and for the load, the median microseconds of the program and of the
// plain version over ROUNDS interleaved rounds (ten runs each), and their ratio.
#include <QBuffer>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "files/articles_csv.h"
#include "link/cp1251.h"
#include "link/encodings.h"
#include "window/grid.h"

namespace tarvik::bench {

constexpr int Rows = 3000;

std::unique_ptr<Grid> articleGrid() {
    return std::make_unique<Grid>(QStringLiteral("sgArticles"), 6, Rows + 1,
                                  std::vector<int>{40, 172, 77, 33, 72, 98}, true, true);
}

std::unique_ptr<Grid> filledArticleGrid() {
    auto grid = articleGrid();
    for (int r = 1; r <= Rows; ++r) {
        grid->setCell(0, r, QString::number(r));
        grid->setCell(1, r, QStringLiteral("Karta zona %1 \"mesecna\"; popust").arg(r));
        grid->setCell(2, r, QStringLiteral("%1,%2").arg(r % 500).arg(r % 100));
        grid->setCell(3, r, TaxLetters()[static_cast<size_t>(r % 9)]);
        grid->setCell(4, r, QString::number(r * 7));
        grid->setCell(5, r, QStringLiteral("%1,50").arg(r * 3));
    }
    return grid;
}

QString plainQuoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// The whole file as one text, converted once; fields 1 and 3 quoted.
__attribute__((noinline)) QByteArray plainSave(const Grid& grid, QChar separator) {
    QString text;
    for (int r = 1; r <= Rows; ++r) {
        text += grid.cell(0, r) + separator + plainQuoted(grid.cell(1, r)) + separator +
                grid.cell(2, r) + separator + plainQuoted(grid.cell(3, r)) + separator +
                grid.cell(4, r) + separator + grid.cell(5, r) + QStringLiteral("\r\n");
    }
    return toCp1251(text);
}

// The first four fields of a line: quotes flip the quoted state, a doubled quote inside quotes
// is one quote, a separator outside quotes ends a field.
QStringList plainFields(QStringView line, QChar separator) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size() && fields.size() < 4; ++i) {
        const QChar ch = line[i];
        if (ch == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                field += ch;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (ch == separator && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    if (fields.size() < 4) {
        fields << field;
    }
    return fields;
}

// The whole file read and converted at once, then split into lines and fields.
__attribute__((noinline)) int plainLoad(QIODevice& in, Grid& grid, QChar separator) {
    const QString text = fromCp1251(in.readAll());
    int row = 0;
    for (const QStringView line : QStringView(text).split(u"\r\n", Qt::SkipEmptyParts)) {
        if (++row > Rows) {
            break;
        }
        const QStringList fields = plainFields(line, separator);
        for (int c = 0; c < 4 && c < fields.size(); ++c) {
            grid.setCell(c, row, fields[c]);
        }
    }
    return row;
}

__attribute__((noinline)) int programLoad(const QByteArray& bytes, Grid& grid, QChar separator) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return loadArticlesCsv(in, grid, separator);
}

__attribute__((noinline)) int plainLoadBytes(const QByteArray& bytes, Grid& grid, QChar separator) {
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return plainLoad(in, grid, separator);
}

template <typename F>
long long microsecondsOf(F run) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        run();
    }
    return clock.nsecsElapsed() / 10000;
}

long long median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printRatio(const char* what, const std::vector<long long>& program,
                const std::vector<long long>& plain) {
    const long long a = median(program);
    const long long b = median(plain);
    // The ratio in hundredths, written without the C library's locale.
    const long long hundredths = b > 0 ? (a * 100 + b / 2) / b : 0;
    std::printf("%s: program %lld us, plain %lld us, ratio %lld.%02lld\n", what, a, b,
                hundredths / 100, hundredths % 100);
}

}  // namespace tarvik::bench

int main(int argc, char* argv[]) {
    using namespace tarvik;
    using namespace tarvik::bench;
    const int rounds = argc == 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QChar separator = QLatin1Char(';');
    const auto grid = filledArticleGrid();
    const QByteArray bytes = articlesCsvBytes(*grid, separator);
    if (plainSave(*grid, separator) != bytes) {
        std::fprintf(stderr, "the plain writer gives other bytes than the program\n");
        return 3;
    }
    const auto loadedByProgram = articleGrid();
    const auto loadedPlainly = articleGrid();
    programLoad(bytes, *loadedByProgram, separator);
    plainLoadBytes(bytes, *loadedPlainly, separator);
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (loadedByProgram->cell(c, r) != loadedPlainly->cell(c, r)) {
                std::fprintf(stderr, "the plain reader fills another grid than the program\n");
                return 3;
            }
        }
    }
    std::vector<long long> save, plainSaves, load, plainLoads;
    for (int round = 0; round < rounds; ++round) {
        save.push_back(microsecondsOf([&] { articlesCsvBytes(*grid, separator); }));
        plainSaves.push_back(microsecondsOf([&] { plainSave(*grid, separator); }));
        // Into a cleared grid each time, as a load into the window's grid mostly changes cells.
        load.push_back(microsecondsOf([&] {
            const auto target = articleGrid();
            programLoad(bytes, *target, separator);
        }));
        plainLoads.push_back(microsecondsOf([&] {
            const auto target = articleGrid();
            plainLoadBytes(bytes, *target, separator);
        }));
    }
    printRatio("save", save, plainSaves);
    printRatio("load", load, plainLoads);
    return 0;
}
