#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace tarvik::testing {

// The printer the end-to-end tests and benchmarks talk to. By default the simulator built with
// the project; `TARVIK_SIM` names another simulator command (it must print its port on its first
// line), and `TARVIK_E2E_PORT` names a real printer's port instead of starting anything.
class SimulatorProcess {
  public:
    explicit SimulatorProcess(const QStringList& extraArguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Empty when the printer could not be reached; `error()` says why.
    const QString& portName() const { return portName_; }
    const QString& error() const { return error_; }
    // Ends the simulator, as if the printer's cable were pulled.
    void stop();
    // Whether the port is the project's own simulator (tests of its seed data need it).
    bool isOwnSimulator() const { return ownSimulator_; }
    // The started simulator's process id, 0 when none runs (a real printer's port).
    qint64 pid() const;
    // Sends a POSIX signal to the started simulator; false when none runs.
    bool signal(int signalNumber) const;

  private:
    std::unique_ptr<QProcess> process_;
    QString portName_;
    QString error_;
    bool ownSimulator_ = false;
};

}  // namespace tarvik::testing
