// The export's files from plain aggregate rows: the CSV file in the user's formats (UTF-8 after
// a byte-order mark) with its header and total rows, the JSON document in fixed formats, and
// the PDF summary with a page per printer that poppler reads; each with the records without a
// valid date left out, or in rows of their own and in the totals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli/export_files.h"
#include "cli/export_pdf.h"
#include "files/atomic_file.h"
#include "link/encodings.h"
#include "tests/support/fixed_regional.h"

namespace tarvik::testing {
namespace {

using cli::ExportGrouping;

// The period runs over three days with nothing sold on 2 March, so the groupings by day have an
// empty day in the middle that must still be listed.
const QDate March1(2026, 3, 1);
const QDate March3(2026, 3, 3);

// A report amount past 32 bits of hundredths, and sums past 2^53 in JSON.
constexpr int64_t Big = 429496729599;  // 4294967295,99

// The letters of Serbian Latin beyond ASCII, in a note.
const QString Letters = QStringLiteral("\u010Ca\u010Dak \u0107 \u0111 \u0161 \u017E");

// Two printers with reports on 1 and 3 March, and one without any; tickets of two conductors.
// bus17 also holds two daily reports and five tickets whose stamps make no valid date, bus19
// one such ticket.
ExportData sampleData(bool undated = false) {
    // The undated records are in the data whatever the flag says; request.undated only decides
    // whether the export counts them or names them as left out.
    ExportData data;
    data.request.from = March1;
    data.request.to = March3;
    data.request.undated = undated;
    // After name and note come the undated daily reports (reports, tickets, amount in hundredths),
    // then the undated tickets (tickets, discounted). bus17's {2, 7, 300} is thus the row 2;7;3,00
    // and its {5, 1} the row 5;1. bus18 has neither, to show a printer of zeros.
    data.printers = {
        {QStringLiteral("bus17"), QStringLiteral("Solaris, linija 7"), {2, 7, 300}, {5, 1}},
        {QStringLiteral("bus18"), Letters, {}, {}},
        {QStringLiteral("\u0431\u0443\u044119"), QStringLiteral("Ikarbus"), {}, {1, 0}}};
    // March3 stands for two printers, so a row by day has to add across them: 2 + 1 reports, 25 +
    // 4 tickets and Big + 1200.
    data.reportDays = {{QStringLiteral("bus17"), March1, {1, 10, 1250}},
                       {QStringLiteral("bus17"), March3, {2, 25, Big}},
                       {QStringLiteral("\u0431\u0443\u044119"), March3, {1, 4, 1200}}};
    // The number after the printer is the key of the grouping, a conductor or an article, so the
    // same rows serve both. The counts agree with the daily reports: bus17 has 30 + 5 = 10 + 25
    // tickets and bus19 has 4, so both views total 39.
    data.ticketCounts = {{QStringLiteral("bus17"), 1, {30, 2}},
                         {QStringLiteral("bus17"), 3, {5, 0}},
                         {QStringLiteral("\u0431\u0443\u044119"), 1, {4, 4}}};
    return data;
}

// The file's lines, after the byte-order mark of UTF-8.
QList<QByteArray> csvLines(const QByteArray& bytes) {
    // These checks do not stop the test, so a file with a wrong mark or ending is still split and
    // compared, and the failure shows its lines too.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.mid(3).split('\n');
    // The file ends with a line break, so the split leaves an empty piece after the last line,
    // which is no row.
    lines.removeLast();
    // Splitting was at LF alone, so that a line ended without its CR is noticed here rather than
    // joined to the next one.
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

// Each case builds the table from the same sample, writes it in one regional format and compares
// the whole file line by line, so the order of rows, the separators and the total row are all held
// at once. Changing a number in sampleData changes the expected lines here and in the JSON and PDF
// tests.
TEST(ExportCsv, EachGroupingInTheUsersFormatsWithHeaderAndTotal) {
    // The lines are compared as UTF-8 bytes, so the names and notes beyond ASCII are encoded the
    // same way first.
    const QByteArray bus19 = QStringLiteral("\u0431\u0443\u044119").toUtf8();
    const QByteArray letters = Letters.toUtf8();
    // bus17's amount is Big + 1250 = 429496730849 hundredths, that is 4294967308,49. The total
    // adds bus19's 12,00 and comes to 4294967320,49.
    const QByteArray bigText = AmountText(Big + 1250, ',').toLatin1();
    const QByteArray totalText = AmountText(Big + 2450, ',').toLatin1();
    // With bus17's undated reports: 2 more reports, 7 tickets and 3,00.
    const QByteArray undatedTotal = AmountText(Big + 2750, ',').toLatin1();
    // The undated flag goes into the sample's request, while the grouping and the regional format
    // are handed to the table and to the CSV writer.
    struct Case {
        ExportGrouping grouping;
        FixedRegional regional;
        bool undated;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {ExportGrouping::Printer,
         FixedRegional::comma(),
         false,
         {"Stampac;Napomena;Br.izvestaja;Br.karata;Uk.iznos",
          "bus17;Solaris, linija 7;3;35;" + bigText, "bus18;" + letters + ";0;0;0,00",
          bus19 + ";Ikarbus;1;4;12,00", "Ukupno;;4;39;" + totalText}},
        // A point locale: a comma separates the fields, and the note holding one is quoted.
        {ExportGrouping::Printer,
         FixedRegional::point(),
         false,
         {"Stampac,Napomena,Br.izvestaja,Br.karata,Uk.iznos",
          "bus17,\"Solaris, linija 7\",3,35," + AmountText(Big + 1250, '.').toLatin1(),
          "bus18," + letters + ",0,0,0.00", bus19 + ",Ikarbus,1,4,12.00",
          "Ukupno,,4,39," + AmountText(Big + 2450, '.').toLatin1()}},
        // The printer's undated reports in a row of their own after its row, and in the total.
        {ExportGrouping::Printer,
         FixedRegional::comma(),
         true,
         {"Stampac;Napomena;Br.izvestaja;Br.karata;Uk.iznos",
          "bus17;Solaris, linija 7;3;35;" + bigText, "bus17;bez datuma;2;7;3,00",
          "bus18;" + letters + ";0;0;0,00", bus19 + ";Ikarbus;1;4;12,00",
          "Ukupno sa zapisima bez datuma;;6;46;" + undatedTotal}},
        // Every day of the period, also one without reports, in the short date format.
        {ExportGrouping::Day,
         FixedRegional::comma(),
         false,
         {"Datum;Br.izvestaja;Br.karata;Uk.iznos", "1.3.2026;1;10;12,5", "2.3.2026;0;0;0,00",
          "3.3.2026;3;29;" + AmountText(Big + 1200, ',').toLatin1(), "Ukupno;4;39;" + totalText}},
        {ExportGrouping::Day,
         FixedRegional::point(),
         false,
         {"Datum,Br.izvestaja,Br.karata,Uk.iznos", "3/1/2026,1,10,12.5", "3/2/2026,0,0,0.00",
          "3/3/2026,3,29," + AmountText(Big + 1200, '.').toLatin1(),
          "Ukupno,4,39," + AmountText(Big + 2450, '.').toLatin1()}},
        // All printers' undated reports in one row after the last day.
        {ExportGrouping::Day,
         FixedRegional::point(),
         true,
         {"Datum,Br.izvestaja,Br.karata,Uk.iznos", "3/1/2026,1,10,12.5", "3/2/2026,0,0,0.00",
          "3/3/2026,3,29," + AmountText(Big + 1200, '.').toLatin1(), "bez datuma,2,7,3.00",
          "Ukupno sa zapisima bez datuma,6,46," + AmountText(Big + 2750, '.').toLatin1()}},
        {ExportGrouping::Conductor,
         FixedRegional::comma(),
         false,
         {"Stampac;Kondukter;Br.karata;Sa popustom", "bus17;1;30;2", "bus17;3;5;0",
          bus19 + ";1;4;4", "Ukupno;;39;6"}},
        // Each printer's undated tickets after its conductors, whoever sold them.
        {ExportGrouping::Conductor,
         FixedRegional::comma(),
         true,
         {"Stampac;Kondukter;Br.karata;Sa popustom", "bus17;1;30;2", "bus17;3;5;0",
          "bus17;bez datuma;5;1", bus19 + ";1;4;4", bus19 + ";bez datuma;1;0",
          "Ukupno sa zapisima bez datuma;;45;7"}},
        {ExportGrouping::Article,
         FixedRegional::comma(),
         false,
         {"Stampac;Artikal;Br.karata;Sa popustom", "bus17;1;30;2", "bus17;3;5;0", bus19 + ";1;4;4",
          "Ukupno;;39;6"}},
        {ExportGrouping::Article,
         FixedRegional::point(),
         true,
         {"Stampac,Artikal,Br.karata,Sa popustom", "bus17,1,30,2", "bus17,3,5,0",
          "bus17,bez datuma,5,1", bus19 + ",1,4,4", bus19 + ",bez datuma,1,0",
          "Ukupno sa zapisima bez datuma,,45,7"}},
    };
    // The cases share one test, so a mismatch has to name its grouping and flag to be found; the
    // remaining cases still run after it.
    for (const Case& c : cases) {
        const auto table = cli::exportTable(sampleData(c.undated), c.grouping);
        EXPECT_EQ(csvLines(cli::exportCsv(table, c.regional)), c.lines)
            << cli::exportGroupingName(c.grouping).toStdString() << (c.undated ? " undated" : "");
    }
}

// The note must count what the table sums: daily reports for the groupings by printer and by day,
// tickets for the grouping by article. The two counts differ in the sample, 2 reports against 5 +
// 1 tickets, so a mix-up shows.
TEST(ExportCsv, LeftOutRecordsAreOfTheKindSummed) {
    const ExportData data = sampleData();
    const QString reports = QStringLiteral(
        "dnevni izvestaji bez ispravnog datuma, izostavljeni: 2 "
        "(--undated ih uracunava)");
    EXPECT_EQ(cli::undatedNote(cli::exportTable(data, ExportGrouping::Printer)), reports);
    EXPECT_EQ(cli::undatedNote(cli::exportTable(data, ExportGrouping::Day)), reports);
    EXPECT_EQ(cli::undatedNote(cli::exportTable(data, ExportGrouping::Article)),
              QStringLiteral("karte bez ispravnog datuma, izostavljene: 6 (--undated ih "
                             "uracunava)"));
    // The note speaks only of records left out, so it is empty once the request counts them.
    EXPECT_TRUE(cli::undatedNote(cli::exportTable(sampleData(true), ExportGrouping::Day)).isEmpty())
        << "nothing is left out";
    // Only the undated reports are cleared; the six undated tickets stay. A table by day that
    // looked at the tickets would therefore be caught by the checks below.
    ExportData dated = sampleData(true);
    for (auto& printer : dated.printers) {
        printer.undatedReports = {};
    }
    EXPECT_TRUE(cli::undatedNote(cli::exportTable(dated, ExportGrouping::Day)).isEmpty());
    // Asked for, the undated records say so also where there are none.
    const auto day = cli::exportTable(dated, ExportGrouping::Day);
    // The first four lines are the header and the three days, so what remains is the undated row
    // and the total. The row by day is written even with zeros, since the user asked for it.
    EXPECT_EQ(
        csvLines(cli::exportCsv(day, FixedRegional::comma())).mid(4),
        (QList<QByteArray>{"bez datuma;0;0;0,00", "Ukupno sa zapisima bez datuma;4;39;" +
                                                      AmountText(Big + 2450, ',').toLatin1()}));
    // By printer the rule differs from the one by day: an undated row is written only for a
    // printer that holds such reports. With none left, there are just the three printers' rows, as
    // the header and the total are not among the table's rows.
    const auto printers = cli::exportTable(dated, ExportGrouping::Printer);
    EXPECT_EQ(printers.rows.size(), 3u) << "no printer holds any";
    // The total keeps its longer name, because that follows from the request and not from whether
    // any undated record was found.
    EXPECT_TRUE(csvLines(cli::exportCsv(printers, FixedRegional::comma()))
                    .last()
                    .startsWith("Ukupno sa zapisima bez datuma;"));
}

// Text that is no valid JSON fails the test here and gives an empty object, so the lookups that
// follow find nothing instead of crashing.
QJsonObject jsonOf(const ExportData& data, ExportGrouping grouping) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(cli::exportJson(data, cli::exportTable(data, grouping)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return document.object();
}

// JSON is read by programs, so its dates are ISO, its amounts whole hundredths and its amount_text
// has a point, with no regional format passed in at all.
TEST(ExportJson, FixedFormatsAndExactSums) {
    ExportData data = sampleData();
    // A sum past 2^53, where a double would lose the last hundredth.
    data.reportDays.push_back({QStringLiteral("bus18"), March1, {1, 1, (int64_t(1) << 53) + 1}});
    const QJsonObject byPrinter = jsonOf(data, ExportGrouping::Printer);
    EXPECT_EQ(byPrinter[QStringLiteral("by")], QStringLiteral("printer"));
    EXPECT_EQ(byPrinter[QStringLiteral("from")], QStringLiteral("2026-03-01"));
    EXPECT_EQ(byPrinter[QStringLiteral("to")], QStringLiteral("2026-03-03"));
    // The count of undated records is given also when they are left out, so a reader can tell that
    // the sums are not the whole.
    EXPECT_EQ(byPrinter[QStringLiteral("undated")].toInteger(), 2);
    EXPECT_EQ(byPrinter[QStringLiteral("printers")].toArray().size(), 3);
    // bus17 comes first and is untouched by the amount added to bus18, so its row can be compared
    // whole; an extra or a missing key would fail it as well.
    const QJsonObject bus17 = byPrinter[QStringLiteral("rows")].toArray()[0].toObject();
    EXPECT_EQ(bus17, (QJsonObject{{"printer", "bus17"},
                                  {"note", "Solaris, linija 7"},
                                  {"reports", 3},
                                  {"tickets", 35},
                                  {"amount", qint64(Big + 1250)},
                                  {"amount_text", "4294967308.49"}}));
    const QJsonObject total = byPrinter[QStringLiteral("total")].toObject();
    // The sum holds bus17's and bus19's Big + 2450 and bus18's added report. It is computed in
    // 64-bit integers and read back with toInteger, so that the test itself does not go through a
    // double.
    const int64_t sum = Big + 2450 + (int64_t(1) << 53) + 1;
    EXPECT_EQ(total[QStringLiteral("amount")].toInteger(), sum);
    // The hundredths are padded to two digits, since a remainder such as 5 has to read .05 and not
    // .5.
    EXPECT_EQ(total[QStringLiteral("amount_text")],
              QString::number(sum / 100) + QStringLiteral(".") +
                  QString::number(sum % 100).rightJustified(2, u'0'));
    // Four dated reports of the sample and the one added for bus18.
    EXPECT_EQ(total[QStringLiteral("reports")].toInteger(), 5);
    // The total belongs to no printer, so the key is absent rather than empty.
    EXPECT_FALSE(total.contains(QStringLiteral("printer")));

    // Index 1 is 2 March, the day without reports, which has a row of zeros so that the days form
    // an unbroken series.
    const QJsonArray days = jsonOf(data, ExportGrouping::Day)[QStringLiteral("rows")].toArray();
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[1].toObject(), (QJsonObject{{"date", "2026-03-02"},
                                               {"reports", 0},
                                               {"tickets", 0},
                                               {"amount", 0},
                                               {"amount_text", "0.00"}}));
    const QJsonObject conductors = jsonOf(data, ExportGrouping::Conductor);
    // The rows by conductor are bus17's 1 and 3, then bus19's 1, hence index 2. bus18 sold nothing
    // and has no row here, unlike in the grouping by printer.
    EXPECT_EQ(conductors[QStringLiteral("rows")].toArray()[2].toObject(),
              (QJsonObject{{"printer", "\u0431\u0443\u044119"},
                           {"conductor", 1},
                           {"tickets", 4},
                           {"discounted", 4}}));
    // 30 + 5 + 4 tickets, of which 2 + 0 + 4 were discounted.
    EXPECT_EQ(conductors[QStringLiteral("total")].toObject(),
              (QJsonObject{{"tickets", 39}, {"discounted", 6}}));
    // Here the undated records are tickets, 5 of bus17 and 1 of bus19, where the grouping by
    // printer gave 2 reports.
    EXPECT_EQ(conductors[QStringLiteral("undated")].toInteger(), 6);
    EXPECT_EQ(conductors[QStringLiteral("undated_included")], false);
}

// An undated row carries "undated": true where a dated one has its note, date or key. Dated rows
// lack the flag altogether, so its presence is enough to tell the two apart.
TEST(ExportJson, UndatedRowsStandInPlaceOfTheirDateNoteOrKey) {
    const ExportData data = sampleData(true);
    const QJsonObject byPrinter = jsonOf(data, ExportGrouping::Printer);
    EXPECT_EQ(byPrinter[QStringLiteral("undated_included")], true);
    // The count stays the same as when the records are left out; undated_included tells whether
    // the sums hold them.
    EXPECT_EQ(byPrinter[QStringLiteral("undated")].toInteger(), 2);
    const QJsonArray printerRows = byPrinter[QStringLiteral("rows")].toArray();
    // bus17, its undated row, bus18 and bus19. The size is asserted first because the checks below
    // pick rows by index.
    ASSERT_EQ(printerRows.size(), 4);
    EXPECT_EQ(printerRows[1].toObject(), (QJsonObject{{"printer", "bus17"},
                                                      {"undated", true},
                                                      {"reports", 2},
                                                      {"tickets", 7},
                                                      {"amount", 300},
                                                      {"amount_text", "3.00"}}));
    EXPECT_EQ(printerRows[2].toObject()[QStringLiteral("note")], Letters);
    EXPECT_FALSE(printerRows[0].toObject().contains(QStringLiteral("undated")));
    // 3 + 1 dated reports and bus17's 2 undated ones.
    EXPECT_EQ(byPrinter[QStringLiteral("total")].toObject()[QStringLiteral("reports")], 6);

    const QJsonArray days = jsonOf(data, ExportGrouping::Day)[QStringLiteral("rows")].toArray();
    // The three days of the period, then one row for the undated reports of all printers.
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[3].toObject(), (QJsonObject{{"undated", true},
                                               {"reports", 2},
                                               {"tickets", 7},
                                               {"amount", 300},
                                               {"amount_text", "3.00"}}));
    const QJsonObject articles = jsonOf(data, ExportGrouping::Article);
    const QJsonArray articleRows = articles[QStringLiteral("rows")].toArray();
    // Three dated rows and an undated one each for bus17 and bus19. The undated row follows its
    // own printer's rows, so bus19's is the last.
    ASSERT_EQ(articleRows.size(), 5);
    EXPECT_EQ(articleRows[4].toObject(), (QJsonObject{{"printer", "\u0431\u0443\u044119"},
                                                      {"undated", true},
                                                      {"tickets", 1},
                                                      {"discounted", 0}}));
    // 39 + 5 + 1 tickets, and 6 + 1 + 0 discounted.
    EXPECT_EQ(articles[QStringLiteral("total")].toObject(),
              (QJsonObject{{"tickets", 45}, {"discounted", 7}}));
}

// Gives the program's standard output. A program that is not installed, runs past a minute,
// crashes or exits with an error fails the test and gives an empty text.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed";
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What poppler reads back from a PDF: the text of pdfinfo, and the text of each page in order.
struct RenderedPdf {
    QString info;
    QStringList pages;
};

// The PDF is checked through a reader of its own rather than by its bytes. Both programs must have
// ended before the function returns, because the temporary folder goes with it.
RenderedPdf rendered(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pregled.pdf"));
    replaceFileContents(path, bytes);
    RenderedPdf pdf;
    pdf.info = run(QStringLiteral("pdfinfo"), {path});
    // With -layout, words side by side on the page stay on one line of text, which the patterns
    // for neighbouring counts rely on; the final dash sends the text to standard output.
    pdf.pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(u'\f');
    // pdftotext ends every page with a form feed, so the split leaves an empty piece after the
    // last page. When the program failed, that piece is the only one and the list becomes empty.
    if (!pdf.pages.isEmpty() && pdf.pages.last().trimmed().isEmpty()) {
        pdf.pages.removeLast();
    }
    return pdf;
}

// Without a "Pages:" line the capture is empty and the count 0, which equals none of the expected
// counts.
int pageCount(const QString& info) {
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(info).captured(1).toInt();
}

// The page count is taken both from pdfinfo and from the extracted text, and both are asserted
// before a page is picked by index.
TEST(ExportPdf, APagePerPrinterWithItsNameNoteAndTotals) {
    const RenderedPdf pdf = rendered(cli::exportPdf(sampleData(), FixedRegional::comma()));
    ASSERT_EQ(pageCount(pdf.info), 3);
    ASSERT_EQ(pdf.pages.size(), 3);
    const QString& bus17 = pdf.pages[0];
    EXPECT_TRUE(bus17.contains(QStringLiteral("bus17"))) << bus17.toStdString();
    EXPECT_TRUE(bus17.contains(QStringLiteral("Solaris, linija 7")));
    EXPECT_TRUE(bus17.contains(QStringLiteral("Period: 1.3.2026 \u2013 3.3.2026")));
    EXPECT_TRUE(bus17.contains(AmountText(Big + 1250, ','))) << "its total amount";
    // The word boundaries keep 3 and 35 from matching inside longer numbers; only white space may
    // stand between them.
    EXPECT_TRUE(bus17.contains(QRegularExpression(QStringLiteral("\\b3\\s+35\\b"))))
        << "its reports and tickets";
    EXPECT_TRUE(bus17.contains(QStringLiteral("nisu uracunati: 2")));
    // The period's line names only the first and the last day, so 2 March can come only from the
    // axis.
    EXPECT_TRUE(bus17.contains(QStringLiteral("2.3.2026"))) << "every day is on the axis";
    EXPECT_TRUE(pdf.pages[1].contains(QStringLiteral("bus18")));
    EXPECT_TRUE(pdf.pages[1].contains(QStringLiteral("0,00")));
    EXPECT_TRUE(pdf.pages[2].contains(QStringLiteral("bus19"))) << "Cyrillic in Latin letters";
    EXPECT_TRUE(pdf.pages[2].contains(QStringLiteral("12,00")));
    EXPECT_TRUE(pdf.pages[2].contains(QStringLiteral("Strana 3 od 3")));
    EXPECT_FALSE(pdf.pages.join(QString()).contains(QStringLiteral("zapisi bez datuma")));
}

TEST(ExportPdf, CountedUndatedReportsHaveTheirRowAndAreInThePrintersTotals) {
    const RenderedPdf pdf = rendered(cli::exportPdf(sampleData(true), FixedRegional::comma()));
    ASSERT_EQ(pdf.pages.size(), 3);
    const QString& bus17 = pdf.pages[0];
    EXPECT_TRUE(bus17.contains(QStringLiteral("uracunati i zapisi bez datuma")));
    EXPECT_TRUE(bus17.contains(
        QStringLiteral("Bez datuma (uracunato gore): dnevni izvestaji 2, karte 7, iznos 3,00")))
        << bus17.toStdString();
    // Big + 1250 dated and 300 undated. The counts below grow the same way: 3 + 2 reports and 35 +
    // 7 tickets; the 5 undated tickets of the sample are not added to them.
    EXPECT_TRUE(bus17.contains(AmountText(Big + 1550, ','))) << "its total amount";
    EXPECT_TRUE(bus17.contains(QRegularExpression(QStringLiteral("\\b5\\s+42\\b"))))
        << "its reports and tickets";
    EXPECT_FALSE(bus17.contains(QStringLiteral("nisu uracunati")));
    // The search minds the case: "Bez datuma" begins the undated row, while the next check finds
    // "bez datuma" in the line saying how the page was counted.
    EXPECT_FALSE(pdf.pages[1].contains(QStringLiteral("Bez datuma"))) << "bus18 holds none";
    EXPECT_TRUE(pdf.pages[1].contains(QStringLiteral("uracunati i zapisi bez datuma")));
}

// The same reports over 365 days must still fit one page per printer, and an export with no
// printers gives one page saying so rather than a document without pages.
TEST(ExportPdf, ALongPeriodAndAnEmptyDatabaseStillRender) {
    ExportData year = sampleData();
    year.request.from = QDate(2026, 1, 1);
    year.request.to = QDate(2026, 12, 31);
    const RenderedPdf long_ = rendered(cli::exportPdf(year, FixedRegional::point()));
    EXPECT_EQ(pageCount(long_.info), 3);
    EXPECT_TRUE(long_.pages[0].contains(QStringLiteral("Period: 1/1/2026 \u2013 12/31/2026")));
    ExportData none;
    // Only the request is kept, so the period is valid and the lack of printers is the one thing
    // tested.
    none.request = year.request;
    const RenderedPdf empty = rendered(cli::exportPdf(none, FixedRegional::point()));
    EXPECT_EQ(pageCount(empty.info), 1);
    EXPECT_TRUE(empty.pages.join(QString()).contains(QStringLiteral("Nema stampaca za izvoz")));
}

}  // namespace
}  // namespace tarvik::testing
