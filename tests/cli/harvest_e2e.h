#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/cli/stored_rows.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/store_support/postgres_cluster.h"

namespace tarvik::testing {

// A simulated printer under a fixed name: its port is a link of that name, so a restarted
// simulator is the same printer to the harvest. It starts from its history, written as its
// state file.
class NamedPrinter {
  public:
    NamedPrinter(const QTemporaryDir& dir, const QString& name, PrinterHistory history,
                 QStringList options = {}, const QString& folder = QStringLiteral("ports"));

    // Writes the history as the state file and starts the simulator from it.
    void start();
    // Ends the simulator, as if the printer's cable were pulled.
    void stop() { sim_->stop(); }
    void restart() {
        stop();
        start();
    }
    const QString& port() const { return link_; }
    // What the simulator saved of its records.
    PrinterHistory saved() const;

    QString name;
    PrinterHistory history;

  private:
    QString link_;
    QString state_;
    QStringList options_;
    std::unique_ptr<SimulatorProcess> sim_;
};

using Printers = std::vector<const NamedPrinter*>;

QStringList harvestArguments(const Printers& printers, const QString& url,
                             const QStringList& extra = {});
CliRun harvest(const Printers& printers, const QString& url, const QStringList& extra = {});
// The run's JSON records by printer name.
std::map<QString, QJsonObject> recordsByPrinter(const CliRun& run);
std::vector<int> numbers(const QJsonValue& value);

// The printer's rows (of one history; of every history: 0); none (and the test failed) when
// the database cannot be read.
StoredRows rowsOf(const QString& url, const QString& printer, int history = 0);
// The stored records of the printer's history (every history: 0) equal the saved ones, field by
// field (raw stamps with their timestamps, where they make one), each once.
void expectRecordsAsSaved(const QString& url, const QString& printer, const PrinterHistory& saved,
                          int history = 0);
// The records, the newest state and the nine totals equal what the printer's simulator saved.
void expectStoredAsSaved(const QString& url, const NamedPrinter& printer, int history = 0);
void expectStoredAsSaved(const QString& url, const Printers& printers);
// The run stored this much of the printer, with no gap or conflict.
void expectAdded(const std::map<QString, QJsonObject>& records, const QString& printer, int reports,
                 int tickets);
// harvest-status --json, by printer; it exits 4 when a printer's last stored harvest needs a
// person to look at it.
std::map<QString, QJsonObject> statusByPrinter(const QString& url, int exitCode = 0);

// The result of a harvest started as a process of the test's own, once it ended.
CliRun resultOf(QProcess& process);
// Waits until the condition holds, at most a minute; whether it held.
bool waitUntil(const std::function<bool()>& condition);
// Waits until the trace file holds the text, at most a minute.
bool waitForTrace(const QString& trace, const QString& text);

// A fresh database for each test: an SQLite file of its own, or a PostgreSQL database of its
// own on the tests' cluster.
class HarvestE2e : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (QString::fromLatin1(GetParam()) == QStringLiteral("sqlite")) {
            url = QStringLiteral("sqlite:") + path("harvest.sqlite");
        } else {
            postgres = std::make_unique<ScratchPostgresDatabase>();
            url = postgres->url();
        }
        ASSERT_FALSE(url.isEmpty());
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<ScratchPostgresDatabase> postgres;
    QString url;
};

}  // namespace tarvik::testing
