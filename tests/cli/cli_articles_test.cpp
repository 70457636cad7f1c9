// articles-write against the simulated printer: each line of the file goes to the article its
// number names, the printer's other articles keep what it holds, byte for byte, and a file with a
// line that names no free article is refused before anything is written. The write's own
// read-back judges it; the command reads nothing more.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <optional>

#include "link/cp1251.h"
#include "platform/qt_regional.h"
#include "tests/cli/cli_run.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/record_views.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {
namespace {

struct WriteCase {
    const char* what;
    // The file's lines, {S} standing for the list separator and {D} for the decimal mark of the
    // command line's locale.
    const char* lines;
    int exitCode;
    // The articles the write changes, with the records it stores for them.
    std::map<int, QByteArray> changed;
    // What the command line says on a refusal.
    const char* says;
};

QByteArray fileBytes(const char* lines) {
    const QtRegional regional;
    QString text = QString::fromUtf8(lines);
    text.replace(QStringLiteral("{S}"), QString(regional.listSeparator()));
    text.replace(QStringLiteral("{D}"), QString(regional.decimalSeparator()));
    return toCp1251(text);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::optional<PrinterRecords> recordsOf(const QString& state) {
    QString error;
    auto records = readPrinterRecords(state, error);
    EXPECT_TRUE(records) << error.toStdString();
    return records;
}

TEST(CliArticles, WriteChangesTheArticlesItsFileNamesOrRefusesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The sample printer's records, saved once and given to each case's printer.
    const QString seed = dir.filePath(QStringLiteral("seed.txt"));
    {
        SimulatorProcess sim({QStringLiteral("--state"), seed});
        if (!sim.isOwnSimulator()) {
            GTEST_SKIP() << "needs the project's simulator and its state file";
        }
        sim.stop();
    }
    const auto before = recordsOf(seed);
    ASSERT_TRUE(before);
    ASSERT_NE(before->articles[3], QByteArray(before->articles[3].size(), '\0'))
        << "the sample printer holds article 3";

    const WriteCase cases[] = {
        {"articles 100 and 101 only",
         "100{S}\"Sto\"{S}1{D}5{S}\"Ж\"{S}0{S}0\r\n101{S}\"Sto jedan\"{S}2{S}3\r\n",
         0,
         {{100, articleRecordOf(QStringLiteral("Sto"), 150, 5)},
          {101, articleRecordOf(QStringLiteral("Sto jedan"), 200, 3)}},
         ""},
        {"numbers out of order, over articles the printer holds",
         "7{S}\"Sedmi\"{S}7{S}0\r\n3{S}\"Treci\"{S}3{D}25{S}8\r\n",
         0,
         {{7, articleRecordOf(QStringLiteral("Sedmi"), 700, 0)},
          {3, articleRecordOf(QStringLiteral("Treci"), 325, 8)}},
         ""},
        {"a repeated number",
         "100{S}\"Sto\"{S}1{S}0\r\n100{S}\"Opet sto\"{S}1{S}0\r\n",
         2,
         {},
         "Red 2 fajla: broj artikla 100 se ponavlja (red 1). Nista nije ucitano."},
        {"number 3001",
         "1{S}\"Prvi\"{S}1{S}0\r\n3001{S}\"Van\"{S}1{S}0\r\n",
         2,
         {},
         "Red 2 fajla: broj artikla 3001 nije od 1 do 3000. Nista nije ucitano."},
        {"a line without a number",
         "{S}\"Bez broja\"{S}1{S}0\r\n",
         2,
         {},
         "Red 1 fajla: nema broja artikla. Nista nije ucitano."},
    };
    int k = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString state = dir.filePath(QStringLiteral("state%1.txt").arg(++k));
        const QString csv = dir.filePath(QStringLiteral("artikli%1.csv").arg(k));
        ASSERT_TRUE(QFile::copy(seed, state));
        ASSERT_TRUE(writeBytes(csv, fileBytes(c.lines)));
        SimulatorProcess sim({QStringLiteral("--state"), state});
        ASSERT_FALSE(sim.portName().isEmpty()) << sim.error().toStdString();
        const CliRun run = runCli({"--port", sim.portName(), "articles-write", csv});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        sim.stop();
        const auto after = recordsOf(state);
        ASSERT_TRUE(after);
        for (int n = 1; n <= PrinterRecords::Articles; ++n) {
            const QByteArray& was = before->articles[size_t(n)];
            const auto it = c.changed.find(n);
            // The counts of sales are the printer's own; a write never changes them.
            const QByteArray expected =
                it == c.changed.end() ? was : it->second + was.mid(PrinterRecords::ArticleBytes);
            ASSERT_EQ(after->articles[size_t(n)].toHex().toStdString(),
                      expected.toHex().toStdString())
                << "article " << n;
        }
    }
}

// A sample printer's records with articles the window's grid cannot show as they are: a name with
// the control byte 0x07, a name with bytes after its end, a tax index past the nine letters.
const std::map<int, QByteArray> OddArticles = {
    {50, articleRecordOf(QString::fromLatin1("Karta\x07"
                                             "dnevna"),
                         12345, 2)},
    {60, articleRecordOf(QStringLiteral("Mesecna"), 5000, 9)},
    {70, articleRecordOf(QString::fromLatin1(QByteArray("Dnevna\0xy", 9)), 250, 1)},
};

// The codes of the requests a frame log shows, in order.
QByteArray requestCodes(const QString& log) {
    QByteArray codes;
    for (const LoggedRequest& request : requestsReceived(log)) {
        codes.append(request.frame.size() > 1 ? request.frame[1] : '\0');
    }
    return codes;
}

// A file naming articles 100 and 101 only: every other article goes back to the printer as it
// held it, but for the tax index past the nine letters, which the printer refuses and which is
// written as the first letter, with a note, as a restore writes it. The write reads all 3000
// back and the command reads nothing after it; a printer that does not store article 100 is
// named by that read-back and the run exits 1.
TEST(CliArticles, ArticlesTheFileDoesNotNameGoBackAsThePrinterHeldThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seed = dir.filePath(QStringLiteral("seed.txt"));
    {
        SimulatorProcess sim({QStringLiteral("--state"), seed});
        if (!sim.isOwnSimulator()) {
            GTEST_SKIP() << "needs the project's simulator and its state file";
        }
        sim.stop();
    }
    QFile seedFile(seed);
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    QByteArray seeded = seedFile.readAll();
    seedFile.close();
    // Later lines of a state file replace earlier ones; the sales are the printer's own.
    for (const auto& [n, record] : OddArticles) {
        const QByteArray sales("\x03\x00\x00\x00\x10\x27\x00\x00\x00", 9);
        seeded += "article " + QByteArray::number(n) + ' ' + (record + sales).toHex() + '\n';
    }
    const QByteArray lines =
        fileBytes("100{S}\"Sto\"{S}1{D}5{S}\"Ж\"{S}0{S}0\r\n101{S}\"Sto jedan\"{S}2{S}3\r\n");
    const std::map<int, QByteArray> fromFile = {
        {100, articleRecordOf(QStringLiteral("Sto"), 150, 5)},
        {101, articleRecordOf(QStringLiteral("Sto jedan"), 200, 3)}};

    struct Case {
        const char* what;
        QStringList options;
        int exitCode;
        const char* says;
        // An article of the file the printer does not store.
        int forgotten;
    };
    const Case cases[] = {
        {"a printer that stores every article", {}, 0, "articles[60].tax: upis salje stopu", 0},
        {"a printer that does not store article 100",
         {QStringLiteral("--forget-write"), QStringLiteral("85:100")},
         1,
         "Artikal 100 nije upisan u kasu.",
         100},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString state = dir.filePath(QStringLiteral("state%1.txt").arg(++k));
        const QString csv = dir.filePath(QStringLiteral("artikli%1.csv").arg(k));
        ASSERT_TRUE(writeBytes(state, seeded));
        ASSERT_TRUE(writeBytes(csv, lines));
        const auto before = recordsOf(state);
        ASSERT_TRUE(before);
        ASSERT_EQ(before->articles[50].left(PrinterRecords::ArticleBytes), OddArticles.at(50));
        LoggedSim printer(dir, QStringLiteral("printer%1").arg(k),
                          QStringList{QStringLiteral("--state"), state} + c.options);
        ASSERT_FALSE(printer.port().isEmpty()) << printer.sim.error().toStdString();
        const CliRun run = runCli({"--port", printer.port(), "articles-write", csv});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        printer.sim.stop();

        // The read before the write (0x80 and 0x81 for every article), the write, and its
        // read-back of the records alone; no read of the command's own follows.
        const QByteArray codes = requestCodes(printer.log);
        const qsizetype lastWrite = codes.lastIndexOf('\x85');
        ASSERT_GE(lastWrite, 0);
        const QByteArray afterWrite = codes.mid(lastWrite + 1);
        EXPECT_EQ(codes.count('\x80'), 2 * PrinterRecords::Articles);
        EXPECT_EQ(codes.count('\x81'), PrinterRecords::Articles);
        EXPECT_EQ(codes.count('\x85'), PrinterRecords::Articles);
        EXPECT_EQ(afterWrite.count('\x80'), PrinterRecords::Articles);
        EXPECT_EQ(afterWrite.count('\x81'), 0);
        EXPECT_LT(codes.lastIndexOf('\x81'), codes.indexOf('\x85'));

        const auto after = recordsOf(state);
        ASSERT_TRUE(after);
        for (int n = 1; n <= PrinterRecords::Articles; ++n) {
            const QByteArray& was = before->articles[size_t(n)];
            QByteArray expected = was;
            if (const auto it = fromFile.find(n); it != fromFile.end() && n != c.forgotten) {
                expected = it->second + was.mid(PrinterRecords::ArticleBytes);
            }
            if (n == 60) {
                expected[33] = '\0';  // the tax index, written as the first letter
            }
            ASSERT_EQ(after->articles[size_t(n)].toHex().toStdString(),
                      expected.toHex().toStdString())
                << "article " << n;
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
