/*
 * Starts a simulator process with the whole window program on its port, then lets a test press
 * buttons and wait for the traffic to settle. Waiting goes through waitUntil, which runs the event
 * loop, so serial data and timers are served meanwhile. A click is finished once form.engine has
 * no request outstanding both before and after a short pause.
 */
#include "tests/e2e_support/e2e_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include "platform/qt_regional.h"

#include "tests/e2e_support/event_wait.h"

namespace tarvik::testing {

namespace {
// Long enough for the next request of a chain to follow a reply, short against a re-send.
constexpr int ChainPauseMs = 300;
}  // namespace

E2eFixture::E2eFixture(FixedRegional r, const QStringList& simulatorArguments)
    : E2eFixture(std::make_unique<FixedRegional>(r), simulatorArguments) {}

E2eFixture::E2eFixture(SystemRegional, const QStringList& simulatorArguments)
    : E2eFixture(std::make_unique<QtRegional>(), simulatorArguments) {}

// Members are initialised in declaration order, not in the order of this list: the simulator comes
// first so that its port name exists for the window, and the platform objects precede the form
// that receives them.
E2eFixture::E2eFixture(std::unique_ptr<Regional> r, const QStringList& simulatorArguments)
    : simulator(simulatorArguments),
      ownRegional(std::move(r)),
      regional(*ownRegional),
      form(Platform{port, timers, dialogs, regional}),
      w(form.w),
      window(form, simulator.portName()) {
    window.show();
    waitUntil([this] { return !w.Form1.caption().isEmpty(); }, 5000);
}

E2eFixture::~E2eFixture() {
    // Events queued by closing are handled here, while the members still exist.
    window.close();
    pump(50);
}

bool E2eFixture::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return waitForCondition(condition, timeoutMs);
}

void E2eFixture::pump(int ms) {
    waitUntil([] { return false; }, ms);
}

bool E2eFixture::waitIdle(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // This may go negative after a pause; the condition is still tested once, so an engine
        // already idle is not reported as a timeout.
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (!waitUntil([this] { return !form.engine.AwaitingReply(); }, left)) {
            return false;
        }
        pump(ChainPauseMs);
        if (!form.engine.AwaitingReply()) {
            return true;
        }
    }
}

bool E2eFixture::clickAndWait(const QString& buttonName, int timeoutMs) {
    auto* button = qobject_cast<QAbstractButton*>(window.control(buttonName));
    // A click on a disabled button does nothing, and the idle engine would then look like success.
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
        return false;
    }
    button->click();
    return waitIdle(timeoutMs);
}

bool E2eFixture::openPortAndEnterServiceMode() {
    if (simulator.portName().isEmpty()) {
        return false;
    }
    w.CBComPort.setText(simulator.portName());
    if (!clickAndWait(QStringLiteral("BtnCom"), 5000) || !port.isOpen()) {
        return false;
    }
    // Idleness alone does not prove that the mode was entered, so the flag is checked too.
    return clickAndWait(QStringLiteral("BtnServiceMode"), 30000) && form.serviceMode.InServiceMode;
}

QString E2eFixture::shownBoxes() const {
    QString text;
    for (const auto& box : dialogs.boxes) {
        text += box.caption + QStringLiteral(": ") + box.text + QLatin1Char('\n');
    }
    for (const auto& error : dialogs.errors) {
        text += QStringLiteral("error: ") + error + QLatin1Char('\n');
    }
    return text;
}

}  // namespace tarvik::testing
