/*
 * Settles which printer the tests use and owns the child process if one is started. A port named
 * in the environment comes first, then a simulator command, then the project's own simulator.
 * Failures are kept in `error_` rather than thrown, so the caller checks after construction.
 * `process_` stays null when nothing was started, and the other methods allow for that.
 */
#include "tests/e2e_support/simulator_process.h"

#include <signal.h>

#include <QElapsedTimer>
#include <QProcessEnvironment>

namespace tarvik::testing {

SimulatorProcess::SimulatorProcess(const QStringList& extraArguments) {
    const auto env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("TARVIK_E2E_PORT"))) {
        portName_ = env.value(QStringLiteral("TARVIK_E2E_PORT"));
        return;
    }
    QStringList command;
    if (env.contains(QStringLiteral("TARVIK_SIM"))) {
        command = QProcess::splitCommand(env.value(QStringLiteral("TARVIK_SIM")));
    } else {
        // The extra arguments reach only the project's own simulator; a command from the
        // environment runs exactly as given.
        command << QStringLiteral(TARVIK_SIM_PATH) << extraArguments;
        ownSimulator_ = true;
    }
    if (command.isEmpty()) {
        error_ = QStringLiteral("TARVIK_SIM is empty");
        return;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = command.takeFirst();
    process_->start(program, command);
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process_->errorString());
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Waits for a whole line, since output may arrive in pieces, and gives up after about 10
    // seconds.
    while (!process_->canReadLine() && clock.elapsed() < 10000) {
        process_->waitForReadyRead(100);
    }
    if (!process_->canReadLine()) {
        error_ = QStringLiteral("%1 printed no port").arg(program);
        return;
    }
    portName_ = QString::fromLocal8Bit(process_->readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess() {
    stop();
}

qint64 SimulatorProcess::pid() const {
    return process_ && process_->state() == QProcess::Running ? process_->processId() : 0;
}

bool SimulatorProcess::signal(int signalNumber) const {
    const qint64 id = pid();
    // The test for a positive id matters: `kill` with 0 would signal the test's own process group.
    return id > 0 && ::kill(static_cast<pid_t>(id), signalNumber) == 0;
}

void SimulatorProcess::stop() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        // A simulator halted with SIGSTOP does not act on the polite request, but the forced kill
        // still ends it.
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }
}

}  // namespace tarvik::testing
