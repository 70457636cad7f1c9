// The window program through one read, for the side-by-side run: the window as main() builds it
// (its fonts, the port it opens, its timers and regional settings), offscreen unless
// QT_QPA_PLATFORM names another platform, in service mode on the printer at PORT; then the read,
// from its button to the end the record reports, with nothing else on the event loop.
// Usage: window_transfer PORT articles | reports FROM TO | tickets FROM TO
// Prints the requests, the CPU seconds and the wall seconds of the read alone.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <memory>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "bench/first_paint.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/qt_regional.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"
#include "tests/e2e_support/event_wait.h"
#include "tests/support/fake_dialogs.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Where a callgrind run of the side-by-side script stops counting.
extern "C" __attribute__((noinline)) void tarvik_bench_read_ended() {
    asm volatile("");
}

}  // namespace

int main(int argc, char* argv[]) {
    const QString kind = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool range = kind == QLatin1String("reports") || kind == QLatin1String("tickets");
    if ((kind != QLatin1String("articles") && !range) || argc != (range ? 5 : 3)) {
        std::fprintf(stderr, "usage: %s PORT articles | reports FROM TO | tickets FROM TO\n",
                     argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tarvik::prepareApplication(app);
    tarvik::FrameTrace trace;
    tarvik::AnySerialPort wire;
    tarvik::TracedSerialPort port(wire, trace, QString());
    tarvik::QtTimerFactory timers;
    tarvik::testing::FakeDialogs dialogs;
    tarvik::QtRegional regional;
    tarvik::MainForm form(tarvik::Platform{port, timers, dialogs, regional});
    trace.watch(QString(), form.engine);
    tarvik::MainWindow window(form, QString::fromLocal8Bit(argv[1]));
    // The read starts once the window is on screen and settled, as a person's click would.
    auto paint = std::make_unique<tarvik::bench::FirstPaintWatch>(window);
    window.show();

    tarvik::MainWindowState& w = form.w;
    using tarvik::testing::waitForCondition;
    waitForCondition([&] { return !w.Form1.caption().isEmpty() && paint->painted(); }, 5000);
    paint.reset();
    // The port given to the window comes first in its chooser and is chosen, as with --port.
    w.BtnCom.click();
    w.BtnServiceMode.click();
    if (!waitForCondition(
            [&] { return form.serviceMode.InServiceMode && !form.engine.AwaitingReply(); },
            10000)) {
        std::fprintf(stderr, "the printer did not enter service mode\n");
        return 3;
    }
    // The lamps go out and the status line clears before the read starts.
    waitForCondition([] { return false; }, 600);
    tarvik::Button* read = &w.btnARead;
    if (range) {
        const bool reports = kind == QLatin1String("reports");
        (reports ? w.BNum : w.TNum).userEdit(QString::fromLocal8Bit(argv[3]));
        (reports ? w.BNumDo : w.TNumDo).userEdit(QString::fromLocal8Bit(argv[4]));
        read = reports ? &w.BtnBlockGet : &w.BtnTicketGet;
    }

    QEventLoop loop;
    bool succeeded = false;
    form.engine.transferEnded.connect([&](tarvik::TransferOutcome outcome) {
        tarvik_bench_read_ended();
        succeeded = outcome == tarvik::TransferOutcome::Succeeded;
        loop.quit();
    });
    const int writesBefore = port.writes();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    read->click();
    if (form.engine.AwaitingReply()) {
        loop.exec();
    }
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    if (!succeeded || !dialogs.boxes.empty() || !dialogs.errors.empty()) {
        std::fprintf(stderr, "the read did not end cleanly\n");
        return 3;
    }
    // Whole microseconds: the figures need no decimal mark, whatever the locale.
    std::printf("%d requests, %lld us CPU, %lld us wall\n", port.writes() - writesBefore,
                static_cast<long long>(cpu * 1e6), static_cast<long long>(wall * 1e6));
    window.close();
    return 0;
}
