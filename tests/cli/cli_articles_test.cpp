// articles-write against the simulated printer: each line of the file goes to the article its
// number names, the printer's other articles keep what it holds, and a file with a line that
// names no free article is refused before anything is written.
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

}  // namespace
}  // namespace tarvik::testing
