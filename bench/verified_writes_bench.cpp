// The verified writes (company lines, logo and flag, tax rates, clock: each read back when its
// chain ends) and the barrier the engine puts before a request once the line is uncertain,
// through the real serial-port code and the real window against the simulator paced at 57600
// baud. Times run from the click to the end the record reports, as ratios to wire times at
// 10 bits a byte.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "bench/counting_serial_port.h"
#include "form/main_form.h"
#include "link/transaction_engine.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"
#include "tests/e2e_support/event_wait.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fixed_regional.h"

namespace tarvik::bench {
namespace {

constexpr double SecondsPerByte = 10.0 / 57600.0;

using testing::waitForCondition;
using IsWriteCode = std::function<bool(uint8_t code)>;

// Also splits the bytes into those of the write's own exchanges (its requests and their
// answers) and the rest (read-back, barriers, discarded frames), and counts the requests.
class TallyingPort : public CountingSerialPort {
  public:
    using CountingSerialPort::CountingSerialPort;

    QString write(const QByteArray& bytes) override {
        lastWasWrite_ = bytes.size() > 1 && isWriteCode(static_cast<uint8_t>(bytes[1]));
        if (lastWasWrite_) {
            writeBytes += bytes.size();
        }
        ++requests;
        return CountingSerialPort::write(bytes);
    }
    // An answer belongs to the request last sent: the engine has one in flight at a time.
    void answered(const QByteArray& frame) {
        if (lastWasWrite_) {
            writeBytes += frame.size();
        }
    }
    void reset() {
        written = read = writeBytes = requests = 0;
        lastWasWrite_ = false;
    }

    IsWriteCode isWriteCode = [](uint8_t) { return false; };
    long long writeBytes = 0;
    long long requests = 0;

  private:
    bool lastWasWrite_ = false;
};

// One window in service mode on a fresh paced simulator.
struct Session {
    explicit Session(const QStringList& faults = {})
        : simulator(QStringList{QStringLiteral("--paced")} + faults),
          tally(port),
          regional(testing::FixedRegional::comma()),
          form(Platform{tally, timers, dialogs, regional}),
          window(form, simulator.portName()) {
        TransactionEngine& e = form.engine;
        e.linkEvent.connect([this](LinkEvent event, const QByteArray& frame) {
            if (event == LinkEvent::Answered) {
                tally.answered(frame);
                ++answers_;
            }
        });
        e.transferEnded.connect([this](TransferOutcome outcome) {
            if (!outcome_) {
                outcome_ = outcome;
                endedAfter_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
            }
        });
        window.show();
        waitForCondition([this] { return !form.w.Form1.caption().isEmpty(); }, 5000);
        form.w.CBComPort.setText(simulator.portName());
        form.w.BtnCom.click();
        form.w.BtnServiceMode.click();
        ready = simulator.isOwnSimulator() &&
                waitForCondition([this] { return form.serviceMode.InServiceMode; }, 10000) &&
                waitIdle();
    }

    bool waitIdle() {
        return waitForCondition([this] { return !form.engine.AwaitingReply(); }, 60000);
    }

    // Clicks the button and runs the event loop until the transfer ends; the seconds from the
    // click to the end the record reported, or nothing unless it succeeded without a box.
    std::optional<double> transfer(Button& button, TransferOutcome expected) {
        if (!button.enabled()) {
            return std::nullopt;
        }
        tally.reset();
        barriersBefore_ = form.engine.BarriersSent;
        outcome_.reset();
        clock_.start();
        button.click();
        const bool ended = waitForCondition([this] { return outcome_.has_value(); }, 600000);
        if (!ended || outcome_ != expected || !dialogs.boxes.empty() || !waitIdle()) {
            return std::nullopt;
        }
        return endedAfter_;
    }

    // Starts an article read and cancels it once `answers` articles have come.
    bool cancelledArticleRead(int answers) {
        const int before = answers_;
        outcome_.reset();
        form.w.btnARead.click();
        if (!waitForCondition([&] { return answers_ - before >= answers; }, 10000)) {
            return false;
        }
        form.w.BtnOtkaz.click();
        return outcome_ == TransferOutcome::Cancelled;
    }

    int barriers() const { return form.engine.BarriersSent - barriersBefore_; }
    double wireSeconds() const {
        return static_cast<double>(tally.written + tally.read) * SecondsPerByte;
    }

    testing::SimulatorProcess simulator;
    QtSerialPort port;
    TallyingPort tally;
    QtTimerFactory timers;
    testing::FakeDialogs dialogs;
    testing::FixedRegional regional;
    MainForm form;
    MainWindow window;
    bool ready = false;

  private:
    QElapsedTimer clock_;
    std::optional<TransferOutcome> outcome_;
    double endedAfter_ = 0;
    int barriersBefore_ = 0;
    int answers_ = 0;
};

// Sums over the iterations; every figure is a mean over them, or a ratio of two sums.
using Sums = std::map<std::string, double>;

// Runs `measure` on a fresh session once per iteration, with the timing paused: it returns the
// seconds of what it timed, or nothing after it called SkipWithError. Then sets the counters.
void eachIteration(benchmark::State& state, const QStringList& faults,
                   const std::function<std::optional<double>(Session&, Sums&)>& measure,
                   const std::function<void(const Sums&, double iterations)>& report) {
    Sums sums;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(faults);
        if (!session->ready) {
            // Another printer than the project's simulator is not paced by our --paced option.
            state.SkipWithError("needs the project's simulator, paced, in service mode");
            return;
        }
        const std::optional<double> took = measure(*session, sums);
        if (!took) {
            return;
        }
        state.SetIterationTime(*took);
        sums["s"] += *took;
        session.reset();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations > 0 && sums["s"] > 0) {
        report(sums, iterations);
    }
}

// A verified write: the read that opens it, then the write with its read-back, timed.
void runVerifiedWrite(benchmark::State& state, Button MainWindowState::*read,
                      Button MainWindowState::*write, IsWriteCode isWriteCode) {
    const auto measure = [&](Session& session, Sums& sums) -> std::optional<double> {
        MainWindowState& w = session.form.w;
        if (!session.transfer(w.*read, TransferOutcome::Succeeded)) {
            state.SkipWithError("the read that opens the write did not succeed");
            return std::nullopt;
        }
        session.tally.isWriteCode = isWriteCode;
        const std::optional<double> took = session.transfer(w.*write, TransferOutcome::Succeeded);
        if (!took) {
            state.SkipWithError("the verified write did not succeed");
            return std::nullopt;
        }
        sums["wire_s"] += session.wireSeconds();
        sums["write_wire_s"] += static_cast<double>(session.tally.writeBytes) * SecondsPerByte;
        sums["exchanges"] += static_cast<double>(session.tally.requests);
        sums["barriers"] += session.barriers();
        return took;
    };
    eachIteration(state, {}, measure, [&](const Sums& sums, double iterations) {
        state.counters["ratio_to_write_wire"] = sums.at("s") / sums.at("write_wire_s");
        state.counters["ratio_to_wire"] = sums.at("s") / sums.at("wire_s");
        for (const char* mean : {"write_wire_s", "wire_s", "exchanges", "barriers"}) {
            state.counters[mean] = sums.at(mean) / iterations;
        }
    });
}

void BM_VerifiedCompanyWritePaced(benchmark::State& state) {
    runVerifiedWrite(state, &MainWindowState::btnCompanyRead, &MainWindowState::btnCompanyWrite,
                     [](uint8_t code) { return code == 0x35; });
}
void BM_VerifiedLogoWritePaced(benchmark::State& state) {
    runVerifiedWrite(state, &MainWindowState::BtnLogoRead, &MainWindowState::BtnLogoWrite,
                     [](uint8_t code) { return (code & 0xF0) == 0xD0 || code == 0x50; });
}
void BM_VerifiedTaxRatesWritePaced(benchmark::State& state) {
    runVerifiedWrite(state, &MainWindowState::btnTGRead, &MainWindowState::btnTGWrite,
                     [](uint8_t code) { return code == 0x75; });
}
void BM_VerifiedClockWritePaced(benchmark::State& state) {
    runVerifiedWrite(state, &MainWindowState::BtnReadDateTime, &MainWindowState::BtnWriteDateTime,
                     [](uint8_t code) { return code == 0x65; });
}

// A tax-rate read warms the window up (its answer differs from the clock's: an answer equal to
// the one before counts as a possible copy), then a clean clock read; `makeUncertain` leaves the
// line uncertain and, `pauseMs` later, a second clock read goes out behind a barrier. The
// barrier's cost is what the second read costs more than the first, as a ratio to the clean
// read's wire time.
void runBehindBarrier(benchmark::State& state, const QStringList& faults,
                      const std::function<bool(Session&)>& makeUncertain, int pauseMs) {
    const auto measure = [&](Session& session, Sums& sums) -> std::optional<double> {
        Button& clockRead = session.form.w.BtnReadDateTime;
        const bool warm =
            session.transfer(session.form.w.btnTGRead, TransferOutcome::Succeeded).has_value();
        const std::optional<double> clean = session.transfer(clockRead, TransferOutcome::Succeeded);
        const double cleanWire = session.wireSeconds();
        if (!warm || !clean || session.barriers() != 0 || !makeUncertain(session)) {
            state.SkipWithError(
                "the clean clock reads or the step that leaves the line uncertain failed");
            return std::nullopt;
        }
        QElapsedTimer waited;
        waited.start();
        waitForCondition([&] { return waited.elapsed() >= pauseMs; }, pauseMs + 1000);
        const std::optional<double> took = session.transfer(clockRead, TransferOutcome::Succeeded);
        if (!took) {
            state.SkipWithError("the clock read behind the barrier did not succeed");
            return std::nullopt;
        }
        sums["wire_s"] += session.wireSeconds();
        sums["extra_s"] += *took - *clean;
        sums["extra_bytes"] += (session.wireSeconds() - cleanWire) / SecondsPerByte;
        sums["transfer_wire_s"] += cleanWire;
        sums["barriers"] += session.barriers();
        return took;
    };
    eachIteration(state, faults, measure, [&](const Sums& sums, double iterations) {
        state.counters["extra_ratio_to_transfer_wire"] =
            sums.at("extra_s") / sums.at("transfer_wire_s");
        state.counters["ratio_to_wire"] = sums.at("s") / sums.at("wire_s");
        for (const char* mean : {"extra_s", "extra_bytes", "transfer_wire_s", "barriers"}) {
            state.counters[mean] = sums.at(mean) / iterations;
        }
    });
}

// After an article read cancelled at its fifth answer; the next click `state.range(0)` ms later
// (0: the cancelled request's late answer is still on the line).
void BM_ClockReadAfterCancelPaced(benchmark::State& state) {
    runBehindBarrier(
        state, {}, [](Session& session) { return session.cancelledArticleRead(5); },
        static_cast<int>(state.range(0)));
}

// After a clock read re-sent: the printer is busy 5.5 s at it (the fourth request, after the
// enter request, the tax-rate read and the clean clock read), so both sends are answered.
void BM_ClockReadAfterResendPaced(benchmark::State& state) {
    const QStringList busy{QStringLiteral("--pause-at"), QStringLiteral("4"),
                           QStringLiteral("--pause-ms"), QStringLiteral("5500")};
    runBehindBarrier(
        state, busy,
        [](Session& session) {
            const bool read =
                session.transfer(session.form.w.BtnReadDateTime, TransferOutcome::Succeeded)
                    .has_value();
            return read && session.form.engine.state() == LinkState::Uncertain;
        },
        200);
}

// Reads on a clean line, `times` clicks of the same button one after the other: no barrier may
// go out.
void runCleanReads(benchmark::State& state, Button MainWindowState::*read, int times) {
    const auto measure = [&](Session& session, Sums& sums) -> std::optional<double> {
        const int discardedBefore = session.form.engine.DiscardedReplies;
        const int barriersBefore = session.form.engine.BarriersSent;
        double took = 0;
        for (int i = 0; i < times; ++i) {
            const std::optional<double> one =
                session.transfer(session.form.w.*read, TransferOutcome::Succeeded);
            if (!one) {
                state.SkipWithError("the read did not succeed");
                return std::nullopt;
            }
            took += *one;
            sums["wire_s"] += session.wireSeconds();
        }
        const int sent = session.form.engine.BarriersSent - barriersBefore;
        if (sent != 0) {
            const std::string message =
                std::to_string(sent) + " barrier(s) went out on a clean line";
            state.SkipWithError(message.c_str());
            return std::nullopt;
        }
        sums["BarriersSent"] += sent;
        sums["DiscardedReplies"] += session.form.engine.DiscardedReplies - discardedBefore;
        return took;
    };
    eachIteration(state, {}, measure, [&](const Sums& sums, double iterations) {
        state.counters["ratio_to_wire"] = sums.at("s") / sums.at("wire_s");
        for (const char* mean : {"wire_s", "BarriersSent", "DiscardedReplies"}) {
            state.counters[mean] = sums.at(mean) / iterations;
        }
    });
}

void BM_CleanCompanyReadPaced(benchmark::State& state) {
    runCleanReads(state, &MainWindowState::btnCompanyRead, 1);
}
// The same read three times: equal answers one after the other.
void BM_CleanClockReadThricePaced(benchmark::State& state) {
    runCleanReads(state, &MainWindowState::BtnReadDateTime, 3);
}

BENCHMARK(BM_VerifiedCompanyWritePaced)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifiedLogoWritePaced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifiedTaxRatesWritePaced)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifiedClockWritePaced)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockReadAfterCancelPaced)
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockReadAfterResendPaced)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanCompanyReadPaced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanClockReadThricePaced)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik::bench
