// libFuzzer target over the receive path: the whole form on the test fakes, in service mode,
// driven by the input as a script of steps: received pieces (raw, or framed like a reply),
// clock advances that fire the reply, lamp, status and echo timers, button clicks, cancels, a lost
// line and writes the port refuses.
// Every reply handler is registered by the form. After each step the engine's consistency is
// checked; a violation aborts, which libFuzzer reports as a finding.
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// Watches the line: a new request goes out only when none is outstanding (the last one was
// answered, given up or cancelled), unless the user pressed a button outside the tab pages,
// whose request takes the place of the outstanding one. Re-sends repeat the outstanding one.
class RequestsInFlight {
  public:
    RequestsInFlight(TransactionEngine& engine, FakeSerialPort& port) {
        engine.linkEvent.connect([this](LinkEvent event, const QByteArray&) {
            if (event == LinkEvent::Resent) {
                resending_ = true;
            } else if (event == LinkEvent::Answered || event == LinkEvent::GaveUp ||
                       event == LinkEvent::Cancelled || event == LinkEvent::SendFailed) {
                outstanding_ = false;
                resending_ = false;
            }
        });
        port.onWrite = [this](const QByteArray&) {
            if (resending_) {
                resending_ = false;
                return;
            }
            if (onNewRequest) {
                onNewRequest();
            }
            if (outstanding_ && !supersedeAllowed_) {
                fail("a second request went out while one was outstanding");
            }
            outstanding_ = true;
        };
    }
    // The next step is a click on a button outside the tab pages (or the window closing).
    void allowSupersede(bool on) { supersedeAllowed_ = on; }
    // Called as a new request (not a re-send) goes out.
    std::function<void()> onNewRequest;

  private:
    bool outstanding_ = false;
    bool resending_ = false;
    bool supersedeAllowed_ = false;
};

// Watches what reaches a handler. Frames are taken in the order received and each once, so every
// answer lies in the received bytes after the previous answer; and none was received before the
// first send of the request it answers, nor before a give-up, a cancel or the port's opening.
class AnswersInOrder {
  public:
    AnswersInOrder(TransactionEngine& engine, FakeSerialPort& port) : port_(port) {
        engine.linkEvent.connect([this](LinkEvent event, const QByteArray& bytes) {
            if (event == LinkEvent::GaveUp || event == LinkEvent::Cancelled) {
                boundary_ = received_.size();
            } else if (event == LinkEvent::Answered) {
                const qsizetype at = received_.indexOf(bytes, std::max(boundary_, taken_));
                if (at < 0) {
                    fail(received_.indexOf(bytes, boundary_) >= 0
                             ? "a frame was handled twice"
                             : "a frame received before a request's first send, a give-up, "
                               "cancel or reopening answered a request");
                }
                taken_ = at + bytes.size();
            }
        });
    }
    void deliver(const QByteArray& piece) {
        received_.append(piece);
        port_.deliver(piece);
    }
    // A new request went out, or the port was opened: everything before answers nothing after.
    void boundary() { boundary_ = received_.size(); }

  private:
    FakeSerialPort& port_;
    QByteArray received_;
    qsizetype boundary_ = 0;
    qsizetype taken_ = 0;
};

// A barrier goes out only on an uncertain line and names no article still owed; a send the port
// refuses leaves the engine uncertain, with nothing in flight and the reply timer off.
void watchBarriersAndFailedSends(TransactionEngine& engine) {
    engine.linkEvent.connect([&engine](LinkEvent event, const QByteArray& bytes) {
        if (event == LinkEvent::Barrier) {
            if (engine.state() != LinkState::Uncertain) {
                fail("a barrier went out on a line that was not uncertain");
            }
            const auto number = static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(3)) |
                                                      (static_cast<uint8_t>(bytes.at(4)) << 8));
            if (engine.owedArticles().contains(number)) {
                fail("a barrier named an article still owed");
            }
        } else if (event == LinkEvent::SendFailed) {
            if (engine.state() != LinkState::Uncertain || engine.AwaitingReply() ||
                engine.replyTimer().isEnabled()) {
                fail("a failed send left the engine outside its states");
            }
        }
    });
}

// After every step: a request awaiting its reply always has its reply timer running, so it is
// re-sent or given up in time; none awaiting means the timer is off.
void checkAtMostOneRequestOutstanding(MainForm& form) {
    TransactionEngine& engine = form.engine;
    if (engine.AwaitingReply() && !engine.replyTimer().isEnabled()) {
        fail("a request awaits its reply with the reply timer stopped");
    }
    if (!engine.AwaitingReply() && engine.replyTimer().isEnabled()) {
        fail("the reply timer runs with no request outstanding");
    }
}

void run(Script& script) {
    VirtualClock clock;
    FakeSerialPort port;
    FakeDialogs dialogs;
    // The first byte: bit 0 picks the regional settings; bit 1 opens every write button at
    // once, as a loaded file opens the article write, and gives the read-outs a range, so the
    // write chains and the report walks are reached quickly.
    const uint8_t setup = script.byte();
    FixedRegional regional = setup % 2 == 0 ? FixedRegional::comma() : FixedRegional::point();
    auto form = std::make_unique<MainForm>(
        Platform{port, clock, dialogs, regional,
                 [] { return QDateTime(QDate(2026, 12, 21), QTime(18, 45, 30)); }});
    MainWindowState& w = form->w;
    form->FormActivate();
    w.CBComPort.setText(QStringLiteral("/dev/ttyFUZZ"));
    w.BtnCom.click();
    w.BtnServiceMode.click();
    port.deliver(FormFixture::frame(Code::EnterService, QByteArray::fromHex("5441")));
    // The enter answer equals its request: it is taken once nothing has followed it.
    clock.advance(LineEcho::waitMs(6));
    if ((setup & 2) != 0) {
        for (Button* write : {&w.btnCompanyWrite, &w.BtnLogoWrite, &w.BtnWriteDateTime,
                              &w.btnTGWrite, &w.BtnAWrite, &w.btnOWrite}) {
            write->setEnabled(true);
        }
        for (EditLine* from : {&w.BNum, &w.TNum}) {
            from->setText(QStringLiteral("1"));
        }
        for (EditLine* to : {&w.BNumDo, &w.TNumDo}) {
            to->setText(QStringLiteral("5"));
        }
    }
    const std::vector<Button*> buttons = w.buttons();
    RequestsInFlight inFlight(form->engine, port);
    AnswersInOrder answers(form->engine, port);
    inFlight.onNewRequest = [&answers] { answers.boundary(); };
    watchBarriersAndFailedSends(form->engine);

    while (!script.done()) {
        switch (script.byte() % 8) {
            case 0:
            case 1:  // a raw piece
                answers.deliver(script.bytes(script.byte() % 64));
                break;
            case 2:  // a frame of any code and length
            {
                const uint8_t code = script.byte();
                answers.deliver(FormFixture::frame(code, script.bytes(script.byte())));
                break;
            }
            case 3:  // a frame under the code of the last request, the likeliest reply
            {
                const QByteArray last = port.lastWrite();
                const uint8_t code = last.size() > 1 ? static_cast<uint8_t>(last[1]) : 0;
                answers.deliver(FormFixture::frame(code, script.bytes(script.byte())));
                break;
            }
            case 4:  // time passes: up to about ten seconds
                clock.advance(static_cast<long long>(script.byte()) * 40);
                break;
            case 5: {
                // The tab pages hold every record button; while a request is outstanding they
                // are disabled and take no clicks.
                Button* button = buttons[script.byte() % buttons.size()];
                const bool outsidePages = button == &w.BtnCom || button == &w.BtnServiceMode ||
                                          button == &w.BtnClose || button == &w.BtnOtkaz;
                if (outsidePages || w.page.enabled()) {
                    const bool wasOpen = port.isOpen();
                    inFlight.allowSupersede(outsidePages);
                    button->click();
                    inFlight.allowSupersede(false);
                    if (!wasOpen && port.isOpen()) {
                        answers.boundary();
                    }
                }
                break;
            }
            case 6:
                form->engine.BtnOtkazClick();
                break;
            case 7: {  // the line is lost, or its writes start or stop failing
                const uint8_t fault = script.byte() % 16;
                if (fault == 0) {
                    port.lose(QStringLiteral("fuzz"));
                } else if (fault == 1) {
                    port.writeError =
                        port.writeError.isEmpty() ? QStringLiteral("fuzz") : QString();
                }
                break;
            }
        }
        checkAtMostOneRequestOutstanding(*form);
    }
    inFlight.allowSupersede(true);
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
