// The window program itself, in service mode on the simulated printer, ended by a signal from
// outside (a shutdown, a closed terminal): like closing its window it takes the printer out of
// service mode, closes the port and ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <ostream>

#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {
namespace {

constexpr int StartMs = 60000;
constexpr int EndMs = 30000;
const QByteArray LeaveRequest = QByteArray::fromHex("5f10000d");

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowSignals : public ::testing::TestWithParam<SignalCase> {};

// Waits for a line of the program's standard output; false when it ends or the time is up.
bool waitForLine(QProcess& program, const QByteArray& line, QByteArray& seen) {
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains(line) && waited.elapsed() < StartMs &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        seen += program.readAllStandardOutput();
    }
    return seen.contains(line);
}

TEST_P(WindowSignals, LeaveServiceModeAndEnd) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("frames.log"));
    SimulatorProcess printer({QStringLiteral("--log"), log});
    if (!printer.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator and its frame log";
    }
    ASSERT_FALSE(printer.portName().isEmpty()) << printer.error().toStdString();

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       QStringLiteral(TARVIK_WINDOW_DRIVER_PLUGINS));
    window.setProcessEnvironment(environment);
    window.start(
        QStringLiteral(TARVIK_SETUP_PATH),
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-plugin"),
         QStringLiteral("tarvikwindowdriver"), QStringLiteral("--port"), printer.portName()});
    ASSERT_TRUE(window.waitForStarted(StartMs));
    QByteArray output;
    ASSERT_TRUE(waitForLine(window, "u servisnom rezimu", output))
        << "the window did not enter service mode; it wrote: " << output.toStdString()
        << window.readAllStandardError().toStdString();
    const size_t before = requestsReceived(log).size();
    ASSERT_GE(before, 1u);

    ASSERT_EQ(::kill(static_cast<pid_t>(window.processId()), GetParam().number), 0);
    ASSERT_TRUE(window.waitForFinished(EndMs)) << "the program did not end";
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << "the signal was not handled";
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();

    // The leave request is the last the printer received, and nothing was sent after it.
    QElapsedTimer waited;
    waited.start();
    std::vector<LoggedRequest> requests;
    while ((requests = requestsReceived(log)).size() == before && waited.elapsed() < EndMs) {
        QThread::msleep(20);
    }
    ASSERT_GT(requests.size(), before) << "the printer received nothing after the signal";
    EXPECT_EQ(requests.back().frame.toHex(' '), LeaveRequest.toHex(' '));
    EXPECT_EQ(requests.size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignals,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::testing
