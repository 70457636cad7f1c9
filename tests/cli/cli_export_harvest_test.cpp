// export of what a real harvest of simulated printers stored, on SQLite and on PostgreSQL, in
// the process's locale: for every grouping, with and without --undated, the CSV file (UTF-8
// after a byte-order mark), the JSON document and the PDF's text hold the sums computed from
// the records the simulators saved; records whose stamp makes no valid date are left out with
// a note, or listed in their own rows "bez datuma" and counted in the totals; records whose
// date is valid but whose time is not are counted on their date; the inventory's letters
// "č ć đ š ž" reach both files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "link/encodings.h"
#include "platform/qt_regional.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/exported_files.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/store/store_fixture.h"

namespace tarvik::testing {
namespace {

// The period cuts the histories, which begin on 2 January 2025 with a report a day.
const QDate From(2025, 1, 10);
const QDate To(2025, 2, 5);

const QString Letters =
    QStringLiteral("\u010Ca\u010Dak \u0160abac \u010D \u0107 \u0111 \u0161 \u017E");

// A history whose stamps the printer's clock got wrong in every way it can: dates that are
// none (month 13, 30 February, month 0, 31 April) and valid dates with an impossible time.
PrinterHistory bentHistory(int reports, int tickets, int seed) {
    PrinterHistory history = madeHistory(reports, tickets, seed);
    for (auto& [number, report] : history.reports) {
        if (number % 13 == 4) {
            report.stamp.day = 30;
            report.stamp.month = 2;
        } else if (number % 7 == 3) {
            report.stamp.minute = 60;
        }
    }
    for (auto& [number, ticket] : history.tickets) {
        if (number % 53 == 0) {
            ticket.stamp.month = 0;
        } else if (number % 31 == 9) {
            ticket.stamp.day = 31;
            ticket.stamp.month = 4;
        }
    }
    return history;
}

QDate dateOf(const RawStamp& stamp) {
    return QDate(2000 + stamp.year, stamp.month, stamp.day);
}

// A simulated printer of the inventory, started from its state file, and the histories the
// database holds of it (a memory reset begins a new one), as its simulator saved them.
struct FleetPrinter {
    QString name;
    QString note;
    std::vector<PrinterHistory> held;
    QString state;
    std::unique_ptr<SimulatorProcess> sim;
};

// Sums of one row: reports, tickets, amount; or tickets and discounted ones.
using Sums = std::vector<int64_t>;

void add(Sums& sums, const Sums& more) {
    sums.resize(std::max(sums.size(), more.size()));
    for (size_t i = 0; i < more.size(); ++i) {
        sums[i] += more[i];
    }
}

// A row the export must print: its printer (none for a day), its date, note or key, whether it
// is the undated one, and its sums.
struct Row {
    QString printer;
    QDate date;
    QString note;
    int key = 0;
    bool undated = false;
    Sums sums;
};

struct Grouping {
    const char* by;
    // The JSON key of the column after the printer's (none for days).
    const char* key;
};

const Grouping Groupings[] = {
    {"printer", "note"}, {"day", "date"}, {"conductor", "conductor"}, {"article", "article"}};

bool byTickets(const Grouping& g) {
    return QLatin1String(g.by) == QLatin1String("conductor") ||
           QLatin1String(g.by) == QLatin1String("article");
}

class ExportOfAHarvest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ports_ = folder_.filePath(QStringLiteral("ports"));
        ASSERT_TRUE(QDir().mkpath(ports_));
        const struct {
            const char* name;
            QString note;
            PrinterHistory history;
        } fleet[] = {{"bus-7", Letters, bentHistory(60, 400, 21)},
                     {"bus-8", QStringLiteral("Ikarbus, linija 7"), bentHistory(45, 260, 22)},
                     {"bus-9", QString(), bentHistory(0, 0, 23)}};
        QByteArray inventory;
        for (const auto& [name, note, history] : fleet) {
            printers_.push_back({QLatin1String(name), note, {}, {}, {}});
            FleetPrinter& p = printers_.back();
            p.state = ports_ + QLatin1Char('/') + p.name + QStringLiteral(".state");
            ASSERT_NO_FATAL_FAILURE(start(p, history, true));
            inventory +=
                (p.name + QStringLiteral(" ports/") + p.name + u' ' + note + u'\n').toUtf8();
        }
        inventory_ = folder_.filePath(QStringLiteral("fleet"));
        QFile file(inventory_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(inventory) == inventory.size());
        file.close();
        ASSERT_NO_FATAL_FAILURE(harvest({0}));
    }

    // Starts the printer's simulator from the history; a new one (a memory reset, another
    // printer in the vehicle) is the one the database holds next.
    void start(FleetPrinter& p, const PrinterHistory& history, bool fresh) {
        if (fresh) {
            p.held.emplace_back();
        }
        ASSERT_TRUE(writeStateFile(p.state, history));
        p.sim = std::make_unique<SimulatorProcess>(
            QStringList{"--state", p.state, "--link", ports_ + QLatin1Char('/') + p.name});
        ASSERT_FALSE(p.sim->portName().isEmpty()) << p.sim->error().toStdString();
    }

    // Harvests the inventory, then stops every simulator: what each printer holds is the
    // database's latest history of it.
    void harvest(const std::vector<int>& statuses) {
        const CliRun run = runCli({"--fleet", inventory_, "harvest", "--db", url_}, 240000);
        ASSERT_TRUE(std::count(statuses.begin(), statuses.end(), run.exitCode))
            << run.exitCode << run.err.toStdString();
        for (FleetPrinter& p : printers_) {
            p.sim->stop();
            QString error;
            const auto saved = savedHistory(p.state, error);
            ASSERT_TRUE(saved.has_value()) << error.toStdString();
            p.held.back() = *saved;
        }
    }

    // The export of the period with these options, and --undated if asked.
    CliRun exportRun(const QStringList& options, bool undated) const {
        QStringList args{"export",
                         "--db",
                         url_,
                         "--from",
                         From.toString(Qt::ISODate),
                         "--to",
                         To.toString(Qt::ISODate)};
        if (undated) {
            args << "--undated";
        }
        return runCli(args + options);
    }
    QString path(const char* name) const { return folder_.filePath(QLatin1String(name)); }

    // The rows the export must print, summed from the saved records.
    std::vector<Row> expectedRows(const Grouping& g, bool undated) const;
    // The undated records of the kind summed, over every printer.
    int64_t undatedCount(const Grouping& g) const;

    QString ports_;
    QString inventory_;
    std::vector<FleetPrinter> printers_;
};

// A printer's records of one kind as rows keyed by date (or nothing, when undated) and key.
struct Keyed {
    std::map<std::pair<QDate, int>, Sums> dated;
    Sums undated;
};

// A record of the histories: on its date (reports) or key (tickets), or undated.
void count(Keyed& keyed, const RawStamp& stamp, std::optional<int> key, const Sums& sums) {
    const QDate day = dateOf(stamp);
    if (!day.isValid()) {
        add(keyed.undated, sums);
    } else if (day >= From && day <= To) {
        add(keyed.dated[{key ? QDate() : day, key.value_or(0)}], sums);
    }
}

Keyed reportsOf(const FleetPrinter& p) {
    Keyed keyed;
    for (const PrinterHistory& h : p.held) {
        for (const auto& [n, r] : h.reports) {
            count(keyed, r.stamp, std::nullopt, {1, r.tickets, r.amount});
        }
    }
    return keyed;
}

Keyed ticketsOf(const FleetPrinter& p, bool conductor) {
    Keyed keyed;
    for (const PrinterHistory& h : p.held) {
        for (const auto& [n, t] : h.tickets) {
            count(keyed, t.stamp, conductor ? t.conductor : t.article, {1, t.discount > 0 ? 1 : 0});
        }
    }
    return keyed;
}

std::vector<Row> ExportOfAHarvest::expectedRows(const Grouping& g, bool undated) const {
    const QString by = QLatin1String(g.by);
    std::vector<Row> rows;
    if (by == QStringLiteral("day")) {
        std::map<QDate, Sums> days;
        Sums none{0, 0, 0};
        for (const FleetPrinter& p : printers_) {
            const Keyed keyed = reportsOf(p);
            for (const auto& [key, sums] : keyed.dated) {
                add(days[key.first], sums);
            }
            add(none, keyed.undated);
        }
        for (QDate day = From; day <= To; day = day.addDays(1)) {
            rows.push_back({{}, day, {}, 0, false, days.count(day) ? days[day] : Sums{0, 0, 0}});
        }
        if (undated) {
            rows.push_back({{}, {}, {}, 0, true, none});
        }
        return rows;
    }
    for (const FleetPrinter& p : printers_) {
        const Keyed keyed = by == QStringLiteral("printer")
                                ? reportsOf(p)
                                : ticketsOf(p, by == QStringLiteral("conductor"));
        if (by == QStringLiteral("printer")) {
            Sums sums{0, 0, 0};
            for (const auto& [key, daySums] : keyed.dated) {
                add(sums, daySums);
            }
            rows.push_back({p.name, {}, p.note, 0, false, sums});
        } else {
            for (const auto& [key, sums] : keyed.dated) {
                rows.push_back({p.name, {}, {}, key.second, false, sums});
            }
        }
        if (undated && !keyed.undated.empty()) {
            rows.push_back({p.name, {}, {}, 0, true, keyed.undated});
        }
    }
    return rows;
}

int64_t ExportOfAHarvest::undatedCount(const Grouping& g) const {
    int64_t count = 0;
    for (const FleetPrinter& p : printers_) {
        const Keyed keyed = byTickets(g)
                                ? ticketsOf(p, QLatin1String(g.by) == QLatin1String("conductor"))
                                : reportsOf(p);
        count += keyed.undated.empty() ? 0 : keyed.undated[0];
    }
    return count;
}

QString pointAmount(int64_t hundredths) {
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

// A row's sums under their JSON keys.
void putSums(QJsonObject& object, const Grouping& g, const Sums& sums) {
    if (byTickets(g)) {
        object[QStringLiteral("tickets")] = qint64(sums[0]);
        object[QStringLiteral("discounted")] = qint64(sums[1]);
        return;
    }
    object[QStringLiteral("reports")] = qint64(sums[0]);
    object[QStringLiteral("tickets")] = qint64(sums[1]);
    object[QStringLiteral("amount")] = qint64(sums[2]);
    object[QStringLiteral("amount_text")] = pointAmount(sums[2]);
}

QJsonObject jsonRow(const Grouping& g, const Row& row) {
    QJsonObject object;
    if (!row.printer.isEmpty()) {
        object[QStringLiteral("printer")] = row.printer;
    }
    const QString key = QLatin1String(g.key);
    if (row.undated) {
        object[QStringLiteral("undated")] = true;
    } else if (key == QStringLiteral("note")) {
        object[key] = row.note;
    } else if (key == QStringLiteral("date")) {
        object[key] = row.date.toString(Qt::ISODate);
    } else {
        object[key] = row.key;
    }
    putSums(object, g, row.sums);
    return object;
}

// Counts as numbers, the amount (third) in the user's format.
QStringList sumCells(const Sums& sums, const Regional& regional) {
    QStringList cells;
    for (size_t i = 0; i < sums.size(); ++i) {
        cells << (i == 2 ? AmountText(uint64_t(sums[i]), regional.decimalSeparator())
                         : QString::number(sums[i]));
    }
    return cells;
}

QStringList csvRow(const Grouping& g, const Row& row, const Regional& regional) {
    QStringList cells;
    if (QLatin1String(g.by) != QLatin1String("day")) {
        cells << row.printer;
    }
    const QString key = QLatin1String(g.key);
    if (row.undated) {
        cells << QStringLiteral("bez datuma");
    } else if (key == QStringLiteral("note")) {
        cells << row.note;
    } else if (key == QStringLiteral("date")) {
        cells << regional.shortDate(row.date);
    } else {
        cells << QString::number(row.key);
    }
    return cells + sumCells(row.sums, regional);
}

// The cells as a line of the file: a cell holding the separator is quoted.
std::string csvLine(QStringList cells, QChar separator) {
    for (QString& cell : cells) {
        if (cell.contains(separator)) {
            cell = u'"' + cell + u'"';
        }
    }
    return cells.join(separator).toStdString();
}

TEST_P(ExportOfAHarvest, EveryGroupingWithAndWithoutUndatedRecordsInCsvAndJson) {
    const QtRegional regional;
    const QChar separator = regional.listSeparator();
    const QString csv = path("out.csv");
    const QString json = path("out.json");
    for (const Grouping& g : Groupings) {
        for (const bool undated : {false, true}) {
            SCOPED_TRACE(std::string(g.by) + (undated ? " --undated" : ""));
            const std::vector<Row> rows = expectedRows(g, undated);
            Sums total;
            QJsonArray jsonRows;
            for (const Row& row : rows) {
                add(total, row.sums);
                jsonRows.append(jsonRow(g, row));
            }
            const QStringList by{"--by", QLatin1String(g.by)};
            const CliRun asJson = exportRun(by + QStringList{"--json", json}, undated);
            ASSERT_EQ(asJson.exitCode, 0) << asJson.err.toStdString();
            const QJsonObject document = exportedJson(json);
            EXPECT_EQ(document[QStringLiteral("rows")].toArray(), jsonRows);
            QJsonObject jsonTotal;
            putSums(jsonTotal, g, total);
            EXPECT_EQ(document[QStringLiteral("total")].toObject(), jsonTotal);
            EXPECT_EQ(document[QStringLiteral("undated")].toInteger(), undatedCount(g));
            EXPECT_EQ(document[QStringLiteral("undated_included")].toBool(), undated);
            // The note on standard error only where records are left out.
            EXPECT_EQ(asJson.err.contains(QStringLiteral("bez ispravnog datuma, izostavljen")),
                      !undated)
                << asJson.err.toStdString();

            const CliRun asCsv = exportRun(by + QStringList{csv}, undated);
            ASSERT_EQ(asCsv.exitCode, 0) << asCsv.err.toStdString();
            const QStringList lines = exportedCsvLines(csv);
            ASSERT_EQ(lines.size(), qsizetype(rows.size() + 2)) << "header, rows, total";
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(lines[qsizetype(i + 1)].toStdString(),
                          csvLine(csvRow(g, rows[i], regional), separator));
            }
            QStringList totalCells{undated ? QStringLiteral("Ukupno sa zapisima bez datuma")
                                           : QStringLiteral("Ukupno")};
            if (QLatin1String(g.by) != QLatin1String("day")) {
                totalCells << QString();
            }
            EXPECT_EQ(lines.last().toStdString(),
                      csvLine(totalCells + sumCells(total, regional), separator));
        }
    }
}

QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000) && process.exitCode() == 0);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_P(ExportOfAHarvest, PdfPagesCountTheUndatedReportsOnlyWhenAsked) {
    const QtRegional regional;
    const QChar decimal = regional.decimalSeparator();
    const QString file = path("pregled.pdf");
    for (const bool undated : {false, true}) {
        SCOPED_TRACE(undated ? "--undated" : "without --undated");
        const CliRun pdf = exportRun({"--pdf", file}, undated);
        ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
        QStringList pages = pdfText(file).split(u'\f');
        pages.removeLast();
        ASSERT_EQ(pages.size(), qsizetype(printers_.size()));
        for (size_t i = 0; i < printers_.size(); ++i) {
            const FleetPrinter& p = printers_[i];
            const QString& page = pages[qsizetype(i)];
            const Keyed keyed = reportsOf(p);
            Sums sums{0, 0, 0};
            for (const auto& [key, daySums] : keyed.dated) {
                add(sums, daySums);
            }
            const Sums none = keyed.undated.empty() ? Sums{0, 0, 0} : keyed.undated;
            if (undated) {
                add(sums, none);
            }
            EXPECT_TRUE(page.contains(p.name)) << page.toStdString();
            EXPECT_TRUE(page.contains(AmountText(uint64_t(sums[2]), decimal)))
                << p.name.toStdString() << page.toStdString();
            const QString counted =
                QStringLiteral(
                    "Bez datuma (uracunato gore): dnevni izvestaji %1, karte %2, iznos %3")
                    .arg(none[0])
                    .arg(none[1])
                    .arg(AmountText(uint64_t(none[2]), decimal));
            const QString leftOut = QStringLiteral("nisu uracunati: %1").arg(none[0]);
            EXPECT_EQ(page.contains(counted), undated && none[0] > 0) << page.toStdString();
            EXPECT_EQ(page.contains(leftOut), !undated && none[0] > 0) << page.toStdString();
            EXPECT_EQ(page.contains(QStringLiteral("uracunati i zapisi bez datuma")), undated);
        }
    }
}

// One printer's memory reset (its numbers start again, fewer than the database holds), another
// swapped for a spare that holds more: each then has two histories, which the export counts
// both, the numbers they share too.
TEST_P(ExportOfAHarvest, EveryHistoryOfAPrinterCounts) {
    ASSERT_NO_FATAL_FAILURE(start(printers_[0], bentHistory(80, 520, 31), true));
    ASSERT_NO_FATAL_FAILURE(start(printers_[1], bentHistory(12, 70, 32), true));
    ASSERT_NO_FATAL_FAILURE(start(printers_[2], printers_[2].held.back(), false));
    // A new history needs the administrator's attention.
    ASSERT_NO_FATAL_FAILURE(harvest({0, 4}));
    ASSERT_EQ(printers_[0].held.size(), 2u);
    for (const Grouping& g : {Groupings[0], Groupings[2]}) {
        SCOPED_TRACE(g.by);
        const QString json = path("histories.json");
        const CliRun run = exportRun({"--by", QLatin1String(g.by), "--json", json}, true);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QJsonArray rows;
        for (const Row& row : expectedRows(g, true)) {
            rows.append(jsonRow(g, row));
        }
        EXPECT_EQ(exportedJson(json)[QStringLiteral("rows")].toArray(), rows);
    }
}

TARVIK_ON_BOTH_DATABASES(ExportOfAHarvest);

}  // namespace
}  // namespace tarvik::testing
