// libFuzzer target over the receive path: the whole form on the test fakes, in service mode,
// driven by the input as a script of steps: received pieces (raw, or framed like a reply),
// clock advances that fire the reply, lamp and status timers, button clicks and cancels.
// Every reply handler is registered by the form. After each step the engine's consistency is
// checked; a violation aborts, which libFuzzer reports as a finding.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "form/main_form.h"
#include "link/frame.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fixed_regional.h"
#include "tests/support/form_fixture.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::fuzz {
namespace {

using testing::FakeDialogs;
using testing::FakeSerialPort;
using testing::FixedRegional;
using testing::FormFixture;
using testing::VirtualClock;

// Reads the script; past its end every read gives zero.
class Script {
  public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray bytes(size_t count) {
        QByteArray out;
        for (size_t i = 0; i < count && !done(); ++i) {
            out.append(static_cast<char>(byte()));
        }
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "engine invariant violated: %s\n", what);
    std::abort();
}

// The place to check that at most one request is outstanding: a request awaiting its reply
// always has its reply timer running, so it is re-sent or given up in time; none awaiting
// means the timer is off. Kept to what the engine shows from outside, as its inner state is
// its own.
void checkAtMostOneRequestOutstanding(MainForm& form) {
    TransactionEngine& engine = form.engine;
    if (engine.AwaitingReply && !engine.replyTimer().isEnabled()) {
        fail("a request awaits its reply with the reply timer stopped");
    }
    if (!engine.AwaitingReply && engine.replyTimer().isEnabled()) {
        fail("the reply timer runs with no request outstanding");
    }
}

void run(Script& script) {
    VirtualClock clock;
    FakeSerialPort port;
    FakeDialogs dialogs;
    FixedRegional regional =
        script.byte() % 2 == 0 ? FixedRegional::comma() : FixedRegional::point();
    auto form = std::make_unique<MainForm>(
        Platform{port, clock, dialogs, regional,
                 [] { return QDateTime(QDate(2026, 12, 21), QTime(18, 45, 30)); }});
    MainWindowState& w = form->w;
    form->FormActivate();
    w.CBComPort.setText(QStringLiteral("/dev/ttyFUZZ"));
    w.BtnCom.click();
    w.BtnServiceMode.click();
    port.deliver(FormFixture::frame(Code::EnterService, QByteArray::fromHex("5441")));
    const std::vector<Button*> buttons = w.buttons();

    while (!script.done()) {
        switch (script.byte() % 8) {
            case 0:
            case 1:  // a raw piece
                port.deliver(script.bytes(script.byte() % 64));
                break;
            case 2:  // a frame of any code and length
            {
                const uint8_t code = script.byte();
                port.deliver(FormFixture::frame(code, script.bytes(script.byte())));
                break;
            }
            case 3:  // a frame under the code of the last request, the likeliest reply
            {
                const QByteArray last = port.lastWrite();
                const uint8_t code = last.size() > 1 ? static_cast<uint8_t>(last[1]) : 0;
                port.deliver(FormFixture::frame(code, script.bytes(script.byte())));
                break;
            }
            case 4:  // time passes: up to about ten seconds
                clock.advance(static_cast<long long>(script.byte()) * 40);
                break;
            case 5:
                buttons[script.byte() % buttons.size()]->click();
                break;
            case 6:
                form->engine.BtnOtkazClick();
                break;
            case 7:  // the line is lost
                if (script.byte() % 16 == 0) {
                    port.lose(QStringLiteral("fuzz"));
                }
                break;
        }
        checkAtMostOneRequestOutstanding(*form);
    }
    form->FormCloseQuery();
}

}  // namespace
}  // namespace tarvik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "receive_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    tarvik::fuzz::Script script(data, size);
    tarvik::fuzz::run(script);
    return 0;
}
