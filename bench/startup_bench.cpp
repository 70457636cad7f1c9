// The window program's start: from the creation of its platform objects, form and window to
// the window shown with its start-up steps done (the 3000-row article grid filled with its
// default rows). The application object exists already, as it does once per process.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "app/main_window.h"
#include "form/main_form.h"
#include "platform/qt_regional.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"
#include "tests/e2e_support/event_wait.h"
#include "tests/support/fake_dialogs.h"

namespace tarvik::bench {
namespace {

void BM_StartupToFilledWindow(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QtSerialPort port;
        QtTimerFactory timers;
        testing::FakeDialogs dialogs;
        QtRegional regional;
        MainForm form(Platform{port, timers, dialogs, regional});
        MainWindow window(form, QString());
        window.show();
        const Grid& articles = form.w.sgArticles;
        const QString lastNumber = QString::number(articles.rows() - 1);
        const bool shown = testing::waitForCondition(
            [&] {
                return window.isVisible() && !form.w.Form1.caption().isEmpty() &&
                       articles.cell(0, articles.rows() - 1) == lastNumber;
            },
            30000);
        if (!shown) {
            state.SkipWithError("the window did not finish its start-up");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_StartupToFilledWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik::bench
