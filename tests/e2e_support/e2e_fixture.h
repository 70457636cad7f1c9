#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "form/main_form.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fixed_regional.h"

namespace tarvik::testing {

// The real window (offscreen), the real serial port and timers, talking to the printer of
// SimulatorProcess over a pseudo-terminal. Only the dialogs are scripted.
class E2eFixture {
  public:
    explicit E2eFixture(std::unique_ptr<Regional> regional, const QStringList& simulatorArguments);
    explicit E2eFixture(FixedRegional regional = FixedRegional::comma(),
                        const QStringList& simulatorArguments = {});
    // With the regional settings the window program itself uses (the process locale).
    struct SystemRegional {};
    explicit E2eFixture(SystemRegional, const QStringList& simulatorArguments = {});
    ~E2eFixture();

    // Processes events until the condition holds or the time runs out.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
    // Processes events for a while, whatever happens.
    void pump(int ms);
    // Presses the button's widget, then waits until no request is outstanding any more and none
    // follows within a short pause (the end of a chain).
    bool clickAndWait(const QString& buttonName, int timeoutMs = 120000);
    bool waitIdle(int timeoutMs = 120000);
    // Opens the printer's port and enters service mode.
    bool openPortAndEnterServiceMode();
    // The texts of the boxes shown so far, one per line, for failure messages.
    QString shownBoxes() const;

    SimulatorProcess simulator;
    QtSerialPort port;
    QtTimerFactory timers;
    FakeDialogs dialogs;
    std::unique_ptr<Regional> ownRegional;
    Regional& regional;
    MainForm form;
    MainWindowState& w;
    MainWindow window;
};

}  // namespace tarvik::testing
