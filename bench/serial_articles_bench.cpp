// Full article read (6000 exchanges) and write (3000) through the real serial-port code and the
// real window, against the simulated printer: paced at 57600 baud (ratio of the measured time to
// the wire time of the bytes exchanged) and unpaced (exchanges per second).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "bench/counting_serial_port.h"
#include "form/main_form.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"
#include "tests/e2e_support/event_wait.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fixed_regional.h"

namespace tarvik::bench {
namespace {

constexpr double BitsPerByte = 10.0;
constexpr double Baud = 57600.0;

using testing::waitForCondition;

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

// The window program on a counting port, in service mode on a fresh simulator.
struct Session {
    explicit Session(const QStringList& simulatorArguments)
        : simulator(simulatorArguments),
          counting(port),
          regional(testing::FixedRegional::comma()),
          form(Platform{counting, timers, dialogs, regional}),
          window(form, simulator.portName()) {
        window.show();
        waitForCondition([this] { return !form.w.Form1.caption().isEmpty(); }, 5000);
        form.w.CBComPort.setText(simulator.portName());
        form.w.BtnCom.click();
        form.w.BtnServiceMode.click();
        ready = waitForCondition([this] { return form.serviceMode.InServiceMode; }, 10000);
    }

    // Runs one transfer from its button to its last reply; returns the seconds it took.
    double transfer(Button& button) {
        if (!button.enabled()) {
            return -1;
        }
        counting.written = 0;
        counting.read = 0;
        QElapsedTimer clock;
        clock.start();
        button.click();
        const bool done = waitForCondition(
            [this] { return !form.engine.AwaitingReply() && !form.w.BtnOtkaz.visible(); }, 600000);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        return done && dialogs.boxes.empty() ? seconds : -1;
    }

    double wireSeconds() const {
        return static_cast<double>(counting.written + counting.read) * BitsPerByte / Baud;
    }

    testing::SimulatorProcess simulator;
    QtSerialPort port;
    CountingSerialPort counting;
    QtTimerFactory timers;
    testing::FakeDialogs dialogs;
    testing::FixedRegional regional;
    MainForm form;
    MainWindow window;
    bool ready = false;
};

// Every figure comes from the means over the iterations, as the reported time does.
void runTransfer(benchmark::State& state, bool paced, bool write, int exchanges) {
    const QStringList arguments = paced ? QStringList{QStringLiteral("--paced")} : QStringList{};
    double seconds = 0;
    double wireSeconds = 0;
    double bytes = 0;
    double residentKiBAfterRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(arguments);
        // Another printer than the project's simulator is not paced by our --paced option, so
        // a ratio to the wire time would compare with a line speed nobody set.
        if (paced && !session->simulator.isOwnSimulator()) {
            state.SkipWithError(
                "--paced is dropped for TARVIK_SIM or TARVIK_E2E_PORT: no ratio to wire time");
            return;
        }
        // The write button comes alive only after a read in the same session.
        if (!session->ready || (write && session->transfer(session->form.w.btnARead) < 0)) {
            state.SkipWithError("the simulator did not enter service mode or read the articles");
            return;
        }
        state.ResumeTiming();
        const double took =
            session->transfer(write ? session->form.w.BtnAWrite : session->form.w.btnARead);
        if (took < 0) {
            state.SkipWithError("the transfer did not end cleanly");
            return;
        }
        state.SetIterationTime(took);
        seconds += took;
        wireSeconds += session->wireSeconds();
        bytes += static_cast<double>(session->counting.written + session->counting.read);
        residentKiBAfterRead += static_cast<double>(residentKiB());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations == 0 || seconds <= 0) {
        return;
    }
    state.counters["exchanges_per_s"] = exchanges * iterations / seconds;
    state.counters["bytes"] = bytes / iterations;
    if (paced) {
        state.counters["ratio_to_wire"] = seconds / wireSeconds;
        state.counters["wire_s"] = wireSeconds / iterations;
    }
    if (!write) {
        state.counters["rss_kib_after_read"] = residentKiBAfterRead / iterations;
    }
}

void BM_ArticleReadPaced(benchmark::State& state) {
    runTransfer(state, true, false, 6000);
}
void BM_ArticleWritePaced(benchmark::State& state) {
    runTransfer(state, true, true, 3000);
}
void BM_ArticleReadUnpaced(benchmark::State& state) {
    runTransfer(state, false, false, 6000);
}
void BM_ArticleWriteUnpaced(benchmark::State& state) {
    runTransfer(state, false, true, 3000);
}

BENCHMARK(BM_ArticleReadPaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ArticleWritePaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ArticleReadUnpaced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleWriteUnpaced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik::bench
