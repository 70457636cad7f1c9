#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "form/main_form.h"
#include "link/frame.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fixed_regional.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::testing {

// The whole form on fakes: a virtual clock, a scripted port, recorded dialogs.
class FormFixture {
  public:
    explicit FormFixture(FixedRegional regional = FixedRegional::comma(),
                         QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(18, 45, 30)))
        : FormFixture(LeaveStartUp{}, regional, now) {
        form.FormActivate();
    }

    // The form as the program creates it: the start-up steps wait for the window's first
    // activation.
    struct LeaveStartUp {};
    explicit FormFixture(LeaveStartUp, FixedRegional regional = FixedRegional::comma(),
                         QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(18, 45, 30)))
        : wallClock(now),
          regional_(regional),
          form_(std::make_unique<MainForm>(
              Platform{port, clock, dialogs, regional_, [this] { return wallClock; }})),
          form(*form_),
          w(form.w) {}

    // Opens the port and answers the enter request with the right family code.
    void enterServiceMode() {
        w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
        w.BtnCom.click();
        w.BtnServiceMode.click();
        deliverSettled(frame(Code::EnterService, {familyHigh(), familyLow()}));
        // Tests start with both lamps out.
        clock.advance(TransactionEngine::LampMs - LineEcho::waitMs(6));
        port.writes.clear();
        dialogs.boxes.clear();
    }

    // Delivers a frame and lets the time pass in which a second frame would show it to be the
    // line's echo: an answer equal to its request (the enter reply) is taken only then while
    // the line's echo is not known.
    void deliverSettled(const QByteArray& bytes) {
        port.deliver(bytes);
        clock.advance(LineEcho::waitMs(static_cast<int>(bytes.size())));
    }

    // When the engine has a barrier in flight (the article read it puts before a request on an
    // uncertain line), answers it as a printer does: an empty record naming that number.
    bool answerBarrier() {
        const QByteArray last = port.lastWrite();
        if (form.engine.state() != LinkState::Draining || last.size() != 6 ||
            static_cast<uint8_t>(last[1]) != Code::ReadArticle) {
            return false;
        }
        port.deliver(articleReadAnswer(last));
        return true;
    }
    // A printer's answer to the article read `request`: an empty record naming its number.
    static QByteArray articleReadAnswer(const QByteArray& request) {
        return frame(Code::ReadArticle, request.mid(3, 2) + QByteArray(38, '\0'));
    }

    // A regular frame: start, code, length, payload, end.
    static QByteArray frame(uint8_t code, const QByteArray& payload) {
        QByteArray f;
        f.append(static_cast<char>(FrameStart));
        f.append(static_cast<char>(code));
        f.append(static_cast<char>(payload.size()));
        f.append(payload);
        f.append(static_cast<char>(FrameEnd));
        return f;
    }
    static QByteArray frame(uint8_t code, std::initializer_list<uint8_t> payload) {
        QByteArray bytes;
        for (const uint8_t b : payload) {
            bytes.append(static_cast<char>(b));
        }
        return frame(code, bytes);
    }

    VirtualClock clock;
    FakeSerialPort port;
    FakeDialogs dialogs;
    // The moment the form takes as now; a test moves it as it likes.
    QDateTime wallClock;

  private:
    FixedRegional regional_;
    std::unique_ptr<MainForm> form_;

  public:
    MainForm& form;
    MainWindowState& w;
};

}  // namespace tarvik::testing
