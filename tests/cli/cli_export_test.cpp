// export against databases filled through HarvestDatabase::store() with made-up harvests
// (impossible stamps and amounts past 32 bits among them), run as the real program in the
// process's locale, on SQLite and on PostgreSQL: its sums equal those over the records put in,
// the CSV file is in the locale's formats, the PDF has a page per printer with its totals, and
// mistakes are refused before the database is opened.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <map>

#include "link/encodings.h"
#include "platform/qt_regional.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/exported_files.h"
#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"

namespace tarvik::testing {
namespace {

// Harvests with known numbers go into a database, Expected adds up the same records by its own
// plain rules, and the tests compare an export, run as a separate process, with those sums.
// bentHarvest() makes the records; the fixture's SetUp() stores each harvest and then hands it to
// Expected, so both sides see the same data. exportRun() puts one fixed period, both end days
// included, before each test's own options. The last test stores nothing: it gives faulty command
// lines and expects exit code 2, a telling message and no files left behind.
const QDate From(2025, 3, 1);
const QDate To(2025, 6, 15);

// A name outside ASCII, which JSON and CSV must carry unchanged and the PDF writes in Latin
// letters. It sorts after the "bus" names, so its row and page come last.
const QString Cyrillic =
    QStringLiteral("\u0402\u0443\u0440\u0452\u0435\u0432\u0434\u0430\u043D 19");

// The stamp keeps the year as an offset from 2000 in one byte, so 2025 is stored as 25;
// Expected::dateOf() adds the 2000 back. Seconds have no place in it.
RawStamp stampOn(QDate day, int hour, int minute) {
    return RawStamp{uint8_t(minute), uint8_t(hour), uint8_t(day.day()), uint8_t(day.month()),
                    uint8_t(day.year() - 2000)};
}

// Made-up harvests whose records fall before, in and after the period, with stamps the
// printer may hold but no calendar does: no valid date (left out), or a valid date with an
// impossible time (placed by its date).
PrinterHarvest bentHarvest(const QString& printer, NumberRange reports, NumberRange tickets) {
    // The record numbers decide everything below, so a failing sum can be worked out by hand from
    // the number ranges given.
    PrinterHarvest harvest = madeHarvest(printer, reports, tickets);
    for (DailyReportRecord& report : harvest.reports) {
        // One report a day: number 40 falls on the first day of the period, 39 on the day before
        // it, 146 on the last day (40 + 106) and 147 just after it.
        report.stamp = stampOn(From.addDays(report.number - 40), 21, report.number % 60);
        // The bent stamps are picked by prime divisors, which spreads them over the range. Reports
        // 41, 82 and 123 get a month that does not exist, so they have no date and count as
        // undated, whatever day their number stood for.
        if (report.number % 41 == 0) {
            report.stamp.month = 13;
        } else if (report.number % 43 == 0) {
            // 30 February has a month and a day that each look possible alone, so a check of the
            // two ranges by themselves would let it through; only a calendar check finds it.
            report.stamp.month = 2;
            report.stamp.day = 30;
        } else if (report.number % 47 == 0) {
            // Only the time is wrong here, so the report must still be counted: number 47 falls on
            // 8 March at 21:60 and belongs to that day's sums.
            report.stamp.minute = 60;
        }
    }
    for (TicketRecord& ticket : harvest.tickets) {
        // Ten tickets a day by whole division: 200 to 209 fall on the first day of the period,
        // 1260 to 1269 on the last, and 1270 is past it. Hours run from 8 to 19.
        ticket.stamp = stampOn(From.addDays(ticket.number / 10 - 20), 8 + ticket.number % 12,
                               ticket.number % 60);
        if (ticket.number % 53 == 0) {
            ticket.stamp.month = 0;
        } else if (ticket.number % 59 == 0) {
            // Hour 24 leaves the date valid, so ticket 236, for one, still counts on 4 March.
            ticket.stamp.hour = 24;
        } else if (ticket.number % 61 == 0) {
            // 31 April is the ticket counterpart of 30 February: each part is in range, but the
            // date is not in the calendar.
            ticket.stamp.month = 4;
            ticket.stamp.day = 31;
        }
    }
    return harvest;
}

// What daily reports add up to. The tickets here are the counts the reports state, not the ticket
// records, and the amount is in hundredths; 64 bits are needed because the fixture's total goes
// past 32.
struct Sums {
    int64_t reports = 0;
    int64_t tickets = 0;
    int64_t amount = 0;
};

// What ticket records add up to. They have no amount, so the groupings by conductor and article
// compare counts alone.
struct Counts {
    int64_t tickets = 0;
    int64_t discounted = 0;
};

// The sums over the records put in, by every grouping.
struct Expected {
    // The note of the last harvest added for a printer wins, so the order of add() calls must be
    // the order of storing.
    std::map<QString, QString> notes;
    std::map<QString, Sums> byPrinter;
    std::map<QDate, Sums> byDay;
    // The key holds the printer too: conductor 5 on bus17 and conductor 5 on bus18 are separate
    // rows.
    std::map<std::pair<QString, int>, Counts> byConductor;
    std::map<std::pair<QString, int>, Counts> byArticle;
    // Undated records are counted over all printers and without regard to the period, since there
    // is no day by which to place them.
    int64_t undatedReports = 0;
    int64_t undatedTickets = 0;
    Sums total;

    void add(const PrinterHarvest& harvest) {
        notes[harvest.printer] = harvest.note;
        // Looking the printer up makes an entry of zeros when there is none. Without it bus20,
        // which has no records, would be missing here, while the export is expected to give it a
        // row and a page.
        byPrinter[harvest.printer];
        for (const DailyReportRecord& report : harvest.reports) {
            const QDate day = dateOf(report.stamp);
            if (!day.isValid()) {
                ++undatedReports;
            } else if (day >= From && day <= To) {
                // Each report goes once into each of three sums. The pointers stay good because a
                // std::map does not move its entries when others are added.
                for (Sums* sums : {&byPrinter[harvest.printer], &byDay[day], &total}) {
                    ++sums->reports;
                    sums->tickets += report.tickets;
                    sums->amount += report.amount;
                }
            }
        }
        for (const TicketRecord& ticket : harvest.tickets) {
            const QDate day = dateOf(ticket.stamp);
            if (!day.isValid()) {
                ++undatedTickets;
            } else if (day >= From && day <= To) {
                // Only tickets dated inside the period make an entry, so a conductor or article
                // seen only outside it gets no row. This differs from printers, which are listed
                // even with zeros.
                for (Counts* counts : {&byConductor[{harvest.printer, ticket.conductor}],
                                       &byArticle[{harvest.printer, ticket.article}]}) {
                    ++counts->tickets;
                    counts->discounted += ticket.discount > 0 ? 1 : 0;
                }
            }
        }
    }
    // QDate gives an invalid date for a month of 0 or 13 and for 30 February. The hour and minute
    // are not looked at, which is why 21:60 and 24:00 keep their day.
    static QDate dateOf(const RawStamp& stamp) {
        return QDate(2000 + stamp.year, stamp.month, stamp.day);
    }
};

// Runs a helper program and returns its standard output. A program that fails to start, takes over
// a minute or exits with an error marks the test as failed, but the output so far is still
// returned: gtest's fatal checks work only in functions returning void.
QString output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000) && process.exitCode() == 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CliExportTest : public StoreTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, since openDatabase() and the url_ and folder_ used below
        // come from it.
        StoreTest::SetUp();
        auto database = openDatabase();
        ASSERT_NE(database, nullptr);
        // Two evenings of one printer, one of two others, and one that has stored nothing.
        const PrinterHarvest harvests[] = {
            bentHarvest(QStringLiteral("bus17"), {1, 150}, {1, 1500}),
            bentHarvest(QStringLiteral("bus17"), {151, 320}, {1501, 3000}),
            bentHarvest(QStringLiteral("bus18"), {1, 90}, {1, 900}),
            bentHarvest(Cyrillic, {1, 60}, {1, 400}),
            bentHarvest(QStringLiteral("bus20"), {1, 0}, {1, 0}),
        };
        for (const PrinterHarvest& harvest : harvests) {
            QString error;
            database->store(harvest, &error);
            // A failed store stops the set-up before the harvest is added, so Expected never holds
            // records the database refused.
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            expected.add(harvest);
        }
        // These three guard the test data itself. If the made-up harvests changed so that no stamp
        // was undated or the total fitted in 32 bits, the tests would still pass while no longer
        // trying those cases.
        ASSERT_GT(expected.undatedReports, 0);
        ASSERT_GT(expected.undatedTickets, 0);
        ASSERT_GT(expected.total.amount, int64_t(1) << 32);
    }

    // The test's own options come last, after the period. Each call starts the program anew, so
    // what it reads must already be stored in the database at url_.
    CliRun exportRun(QStringList args) const {
        return runCli(QStringList{QStringLiteral("export"), QStringLiteral("--db"), url_,
                                  QStringLiteral("--from"), From.toString(Qt::ISODate),
                                  QStringLiteral("--to"), To.toString(Qt::ISODate)} +
                      args);
    }
    QString path(const QString& name) const { return folder_.filePath(name); }

    // Not const, because the tests read its maps with operator[], which adds missing entries. They
    // check with count() first wherever a key might be absent.
    Expected expected;
    // The separators and date formats that the tests expect, read in this process; the program
    // under test must come to the same ones.
    QtRegional regional;
};

TEST_P(CliExportTest, JsonSumsEqualTheRecordsPutIn) {
    const QString file = path(QStringLiteral("out.json"));
    // Exports by one grouping and gives back the parsed document with the text from standard
    // error. Each call writes the same file, so the document has to be read before the next call.
    const auto exported = [&](const char* by) {
        const CliRun run =
            exportRun({QStringLiteral("--by"), QLatin1String(by), QStringLiteral("--json"), file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return std::pair{exportedJson(file), run.err};
    };
    const auto [byPrinter, printerNote] = exported("printer");
    // The number of undated reports must reach both the person at the terminal and a program
    // reading the JSON.
    EXPECT_TRUE(printerNote.contains(
        QStringLiteral("dnevni izvestaji bez ispravnog datuma, izostavljeni: %1")
            .arg(expected.undatedReports)))
        << printerNote.toStdString();
    EXPECT_EQ(byPrinter[QStringLiteral("undated")].toInteger(), expected.undatedReports);
    const QJsonArray printerRows = byPrinter[QStringLiteral("rows")].toArray();
    // Equal sizes, with each row's printer known, catch a printer left out as well as one too
    // many.
    ASSERT_EQ(printerRows.size(), qsizetype(expected.byPrinter.size()));
    for (const QJsonValue& value : printerRows) {
        const QJsonObject row = value.toObject();
        const QString printer = row[QStringLiteral("printer")].toString();
        // This must come before the lookup below: operator[] would quietly add an unknown printer
        // with zeros.
        ASSERT_TRUE(expected.byPrinter.count(printer)) << printer.toStdString();
        const Sums& sums = expected.byPrinter[printer];
        EXPECT_EQ(row[QStringLiteral("note")].toString(), expected.notes[printer]);
        EXPECT_EQ(row[QStringLiteral("reports")].toInteger(), sums.reports)
            << printer.toStdString();
        EXPECT_EQ(row[QStringLiteral("tickets")].toInteger(), sums.tickets);
        EXPECT_EQ(row[QStringLiteral("amount")].toInteger(), sums.amount);
    }
    const QJsonObject total = byPrinter[QStringLiteral("total")].toObject();
    // toInteger() reads 64 bits; toInt() could not hold this total.
    EXPECT_EQ(total[QStringLiteral("amount")].toInteger(), expected.total.amount);
    // The text form always has a point and two decimals, whatever the locale: 123405 becomes
    // 1234.05, where the width of 2 and the fill keep the zero.
    EXPECT_EQ(total[QStringLiteral("amount_text")].toString(),
              QStringLiteral("%1.%2")
                  .arg(expected.total.amount / 100)
                  .arg(expected.total.amount % 100, 2, 10, QChar(u'0')));
    EXPECT_EQ(total[QStringLiteral("reports")].toInteger(), expected.total.reports);

    const auto [byDay, dayNote] = exported("day");
    const QJsonArray dayRows = byDay[QStringLiteral("rows")].toArray();
    // 106 days lie between the two ends, so 107 rows are due, days without any report included.
    ASSERT_EQ(dayRows.size(), From.daysTo(To) + 1) << "every day of the period";
    for (const QJsonValue& value : dayRows) {
        const QJsonObject row = value.toObject();
        const QDate day = QDate::fromString(row[QStringLiteral("date")].toString(), Qt::ISODate);
        // Expected has no entry for a day without reports, and such a day must come out as zeros.
        const Sums sums = expected.byDay.count(day) ? expected.byDay[day] : Sums{};
        EXPECT_EQ(row[QStringLiteral("reports")].toInteger(), sums.reports)
            << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(row[QStringLiteral("amount")].toInteger(), sums.amount);
    }
    // By day, the total of tickets comes from the daily reports; the groupings below take theirs
    // from ticket records, so the two totals need not agree.
    EXPECT_EQ(byDay[QStringLiteral("total")].toObject()[QStringLiteral("tickets")].toInteger(),
              expected.total.tickets);

    // Both ticket groupings have rows of the same shape and differ only in the field that holds
    // the number, so one loop checks them.
    for (const auto& [by, counts, key] :
         {std::tuple{"conductor", &expected.byConductor, QStringLiteral("conductor")},
          std::tuple{"article", &expected.byArticle, QStringLiteral("article")}}) {
        SCOPED_TRACE(by);
        const auto [document, note] = exported(by);
        EXPECT_TRUE(note.contains(QStringLiteral("karte bez ispravnog datuma, izostavljene: %1")
                                      .arg(expected.undatedTickets)))
            << note.toStdString();
        const QJsonArray rows = document[QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), qsizetype(counts->size()));
        int64_t tickets = 0;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const auto at =
                counts->find({row[QStringLiteral("printer")].toString(), row[key].toInt()});
            ASSERT_NE(at, counts->end());
            EXPECT_EQ(row[QStringLiteral("tickets")].toInteger(), at->second.tickets);
            EXPECT_EQ(row[QStringLiteral("discounted")].toInteger(), at->second.discounted);
            tickets += at->second.tickets;
        }
        // This total leaves out undated tickets and those outside the period, as the rows do.
        EXPECT_EQ(
            document[QStringLiteral("total")].toObject()[QStringLiteral("tickets")].toInteger(),
            tickets);
        EXPECT_FALSE(rows[0].toObject().contains(QStringLiteral("amount"))) << "tickets have none";
    }
}

TEST_P(CliExportTest, CsvIsInTheLocalesFormats) {
    const QString file = path(QStringLiteral("out.csv"));
    const QChar separator = regional.listSeparator();
    const QChar decimal = regional.decimalSeparator();
    const CliRun printers = exportRun({file});
    ASSERT_EQ(printers.exitCode, 0) << printers.err.toStdString();
    QStringList want{
        QStringList{"Stampac", "Napomena", "Br.izvestaja", "Br.karata", "Uk.iznos"}.join(
            separator)};
    // The map goes by name, so the rows are expected in that order: bus17, bus18, bus20, then the
    // Cyrillic name.
    for (const auto& [printer, sums] : expected.byPrinter) {
        want << QStringList{printer, expected.notes[printer], QString::number(sums.reports),
                            QString::number(sums.tickets),
                            AmountText(uint64_t(sums.amount), decimal)}
                    .join(separator);
    }
    // The empty second field stands under the note column and keeps the totals under their own
    // headings.
    want << QStringList{QStringLiteral("Ukupno"), QString(),
                        QString::number(expected.total.reports),
                        QString::number(expected.total.tickets),
                        AmountText(uint64_t(expected.total.amount), decimal)}
                .join(separator);
    EXPECT_EQ(exportedCsvLines(file), want);

    // The second export goes to the same path, so it must replace the earlier file entirely;
    // leftover lines would break the count below.
    ASSERT_EQ(exportRun({QStringLiteral("--by"), QStringLiteral("day"), file}).exitCode, 0);
    const QStringList days = exportedCsvLines(file);
    ASSERT_EQ(days.size(), From.daysTo(To) + 1 + 2) << "header, every day, total";
    for (qsizetype i = 1; i + 1 < days.size(); ++i) {
        const QDate day = From.addDays(i - 1);
        const Sums sums = expected.byDay.count(day) ? expected.byDay[day] : Sums{};
        EXPECT_EQ(days[i], QStringList({regional.shortDate(day), QString::number(sums.reports),
                                        QString::number(sums.tickets),
                                        AmountText(uint64_t(sums.amount), decimal)})
                               .join(separator));
    }
}

TEST_P(CliExportTest, PdfHasAPagePerPrinterWithItsTotals) {
    const QString file = path(QStringLiteral("pregled.pdf"));
    const CliRun run = exportRun({QStringLiteral("--pdf"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // pdfinfo and pdftotext have to be installed and on the path; without them this test fails.
    const QString info = output(QStringLiteral("pdfinfo"), {file});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    EXPECT_EQ(pages.match(info).captured(1).toInt(), int(expected.byPrinter.size()));
    QStringList texts =
        output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
            .split(u'\f');
    // pdftotext ends every page with a form feed, so the split leaves one empty piece after the
    // last page.
    texts.removeLast();
    ASSERT_EQ(texts.size(), qsizetype(expected.byPrinter.size()));
    qsizetype page = 0;
    for (const auto& [printer, sums] : expected.byPrinter) {
        const QString& text = texts[page++];
        // The PDF has the Cyrillic name in plain Latin letters, with Dj for the first letter, so a
        // search for the stored name would find nothing.
        const QString written = printer == Cyrillic ? QStringLiteral("Djurdjevdan 19") : printer;
        EXPECT_TRUE(text.contains(written)) << text.toStdString();
        EXPECT_TRUE(text.contains(AmountText(uint64_t(sums.amount), regional.decimalSeparator())))
            << printer.toStdString() << text.toStdString();
        EXPECT_TRUE(text.contains(
            QStringLiteral("%1 \u2013 %2").arg(regional.shortDate(From), regional.shortDate(To))));
    }
}

TEST_P(CliExportTest, OnlyKeepsThePrintersNamed) {
    const QString file = path(QStringLiteral("only.json"));
    // Names as the inventory compares them, letter case aside.
    const CliRun run = exportRun(
        {QStringLiteral("--only"), QStringLiteral("BUS18,bus17"), QStringLiteral("--json"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject document = exportedJson(file);
    // The names were given as BUS18,bus17, yet the document lists them as stored and in sorted
    // order.
    EXPECT_EQ(document[QStringLiteral("printers")].toArray(),
              (QJsonArray{QStringLiteral("bus17"), QStringLiteral("bus18")}));
    EXPECT_EQ(document[QStringLiteral("total")].toObject()[QStringLiteral("amount")].toInteger(),
              expected.byPrinter[QStringLiteral("bus17")].amount +
                  expected.byPrinter[QStringLiteral("bus18")].amount);
    // A file name not used before, so that its absence shows the refused run wrote nothing. One
    // unknown name refuses the whole export, although bus17 is known.
    const QString refused = path(QStringLiteral("refused.json"));
    const CliRun unknown = exportRun({QStringLiteral("--only"), QStringLiteral("bus17,bus99"),
                                      QStringLiteral("--json"), refused});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("bus99"))) << unknown.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));
}

// Tests written with TEST_P need an instantiation to run; this one gives the suite a run on each
// database.
TARVIK_ON_BOTH_DATABASES(CliExportTest);

TEST(CliExport, MistakesAreRefusedBeforeTheDatabaseOpens) {
    QTemporaryDir dir;
    // This file is never made. A run that got as far as opening it would complain of a missing
    // database instead of the mistake its case names.
    const QString database = dir.filePath(QStringLiteral("none.sqlite"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    // export with its database and the given options.
    const auto exporting = [&](const QStringList& options) {
        return QStringList{QStringLiteral("export"), QStringLiteral("--db"),
                           QStringLiteral("sqlite:") + database} +
               options;
    };
    // A period of a single day is valid, so cases built on it fail for their own mistake alone.
    const QStringList period{"--from", "2026-03-01", "--to", "2026-03-01"};
    const struct {
        const char* what;
        QStringList args;
        const char* says;
        // Whether the usage text is expected as well: yes for a wrong command line, no when the
        // command is well formed but a folder or the database is missing.
        bool usage;
    } cases[] = {
        {"no such day", exporting({"--from", "2026-02-30", "--to", "2026-03-01", out}),
         "2026-02-30", true},
        {"not ISO", exporting({"--from", "1.3.2026", "--to", "2026-03-01", out}), "YYYY-MM-DD",
         true},
        {"from after to", exporting({"--from", "2026-03-02", "--to", "2026-03-01", out}), "posle",
         true},
        {"no period", exporting({"--from", "2026-03-01", out}), "--to", true},
        {"unknown grouping", exporting(period + QStringList{"--by", "bus", out}), "--by bus", true},
        {"no file", exporting(period), "FAJL", true},
        {"json without its file", exporting(period + QStringList{"--json", "--pdf", out}), "--json",
         true},
        {"an empty printer name", exporting(period + QStringList{"--only", "bus17,", out}),
         "--only", true},
        // --only before a command picks printers of an inventory; export's come after it.
        {"printers before the command",
         QStringList{"--only", "bus17"} + exporting(period + QStringList{out}), "posle komande",
         true},
        {"a printer's port",
         QStringList{"--port", "/dev/null"} + exporting(period + QStringList{out}), "--port", true},
        {"printers of an inventory",
         QStringList{"--fleet", "fleet"} + exporting(period + QStringList{out}), "--fleet", true},
        {"export's option elsewhere",
         {"--port", "/dev/null", "info", "--from", "2026-03-01"},
         "--from vazi samo za export",
         true},
        {"undated records elsewhere",
         {"--port", "/dev/null", "info", "--undated"},
         "--undated vazi samo za export",
         true},
        {"a database of no known kind",
         exporting(QStringList{"--db", "mysql://office/harvest"} + period + QStringList{out}),
         "Nepoznata vrsta baze", true},
        {"a folder that is not there", exporting(period + QStringList{dir.filePath("no/out.csv")}),
         "ne postoji", false},
        // Past the checks: the database is not there, and an export makes none.
        {"no database", exporting(period + QStringList{out}), "baza ne postoji", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        // Compared both ways, so usage text printed where it does not belong fails too.
        EXPECT_EQ(run.err.contains(QStringLiteral("Upotreba:")), c.usage) << run.err.toStdString();
    }
    // Looked at after all the cases, so a file made by any one of them would be found here.
    EXPECT_FALSE(QFileInfo::exists(database)) << "an export creates no database";
    EXPECT_FALSE(QFileInfo::exists(out));
}

}  // namespace
}  // namespace tarvik::testing
