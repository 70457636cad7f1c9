#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {

// One run of tarvik-ticket-cli to its end.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments, int timeoutMs = 120000,
              const QString& workingDirectory = {});
// A started process's run to its end (killed after the time-out, and the run says so).
CliRun runOf(QProcess& process, int timeoutMs = 120000);
// The label the command line gives a port: pts-5 for /dev/pts/5, else the base name.
QString cliLabel(const QString& port);
QJsonObject readJson(const QString& path);
void writeJson(const QString& path, const QJsonObject& object);
QString readText(const QString& path);
// Waits (up to 10 s) until `holds` does; whether it did.
bool eventually(const std::function<bool()>& holds);
// Waits (up to 10 s) until the simulator's log holds the printer's receipt of the leave request:
// the program does not wait for its reply, so the printer may log it after the program ended.
bool leaveLogged(const QString& log);

// A command line refused before any port is opened: exit 2, what the error says, and whether
// the usage text follows (without it the error is one line).
struct Refusal {
    const char* what;
    QStringList args;
    const char* says;
    bool usage;
};
void expectRefused(const Refusal& refusal);

// The JSON records of a run, one a line, each line parsed on its own.
std::vector<QJsonObject> jsonRecords(const QString& out);
QStringList strings(const QJsonValue& value);
// Each printer's lines of a trace: direction ("->", "<-", "==") and the rest.
QList<QStringList> traceOf(const QString& trace, const QString& label);

// A simulated printer with a frame log (and more options) in the test's folder.
struct LoggedSim {
    LoggedSim(const QTemporaryDir& dir, const QString& name, QStringList options = {})
        : log(dir.filePath(name + QStringLiteral(".log"))),
          sim(options << QStringLiteral("--log") << log) {}
    QString port() const { return sim.portName(); }
    // The frames it received, in hex, one a line.
    QString received() const;
    QString log;
    SimulatorProcess sim;
};

}  // namespace tarvik::testing
