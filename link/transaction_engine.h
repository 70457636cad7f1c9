#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/frame.h"
#include "link/reply_match.h"
#include "link/rx_buffer.h"
#include "window/dialogs.h"
#include "window/main_window_state.h"
#include "window/serial_port.h"
#include "window/signal.h"
#include "window/timer.h"

namespace tarvik {

// How a transfer started by a click ended.
enum class TransferOutcome {
    Succeeded,  // every record was answered as itself
    NoReply,    // the engine gave up on a request
    Cancelled,  // the user pressed "Prekini"
    Refused,    // the printer answered with a refusal
    Failed,     // the transfer stopped on bad data or a reply it cannot use
};

// What the engine did with the line, for a frame trace.
enum class LinkEvent {
    Answered,   // a frame taken as the answer to the outstanding request
    Resent,     // the outstanding request went out again
    GaveUp,     // no answer after the re-sends
    Cancelled,  // "Prekini"
    Junk,       // bytes that do not begin a frame, shown in the status line
    Discarded,  // a complete frame that answers no outstanding request, or bytes skipped
};

// One request/reply exchange at a time: sending with the reply timer and its re-sends,
// assembling replies from the pieces the port delivers, recognising them and handing each to
// the handler of its code. Only the answer to the outstanding request is handed on: every
// request carries a match that says which reply answers it; copies of an answer (a re-sent
// request answered twice), answers to earlier requests and replies after a give-up or a cancel
// are discarded. The unsolicited 0x96 and the refusals are handled as they come.
// Also owns the lamps, the status line and the cancel button.
class TransactionEngine {
  public:
    static constexpr int ReplyTimeoutMs = 5000;
    static constexpr int StatusClearMs = 3000;
    static constexpr int LampMs = 500;

    TransactionEngine(MainWindowState& w, SerialPort& port, Dialogs& dialogs, TimerFactory& timers);

    // Engine state, as the reply handlers of every record see it.
    std::array<uint8_t, FrameCapacity> TxFrame{};
    QByteArray TxText;
    ReceiveBuffer RxBuffer;
    int RxCount = 0;
    bool AwaitingReply = false;
    int RetryCount = 0;
    bool CancelRequested = false;
    bool LogoFlagSent = false;
    bool StateTotalsPending = false;

    // A reply handler runs for a complete frame of its code (the code is passed, so one handler
    // can serve a chunk family). It runs AcceptReply itself as its first step.
    using ReplyHandler = std::function<void(uint8_t code)>;
    // Registers the handler of a code; for a chunk family pass its first code (0xE0, 0xD0).
    void setReplyHandler(uint8_t code, ReplyHandler handler);

    void clearTxFrame() { TxFrame.fill(0); }
    void clearRxBuffer() { RxBuffer.clear(); }

    // Sends the request whose payload stands in TxFrame from position 3 on. `match` says which
    // reply answers it; by default any reply under the request's code.
    void SendCommand(uint8_t code, int frameLength, ReplyMatch match = {});
    // For senders that built the whole frame in TxFrame themselves: disables the tab pages,
    // then sends the first `frameLength` bytes under the reply timer.
    void sendBuiltFrame(int frameLength, ReplyMatch match = {});
    // The common first steps of every accepted reply.
    void AcceptReply();

    void ComPortRxChar(int count);
    void TimerTimer();
    void BtnOtkazClick();
    void TransTimerTimer();
    void RecTimerTimer();
    void TimerStatusTimer();

    // Clears the engine state as the start-up steps do.
    void resetForStartup();

    // A record module reports the end of its transfer; the engine reports the ends it causes.
    void endTransfer(TransferOutcome outcome) { transferEnded.notify(outcome); }
    Signal<TransferOutcome> transferEnded;
    // Every re-send, give-up, cancel, junk and discarded frame, with the bytes concerned.
    Signal<LinkEvent, QByteArray> linkEvent;
    // Complete frames (and skipped bytes) that answered nothing, since start.
    int DiscardedReplies = 0;

    void setStatus(const QString& text) { w_.edtStatus.setText(text); }
    void setProgress(int position) { w_.PBar.setPosition(position); }

    Timer& replyTimer() { return *timer_; }
    Timer& transTimer() { return *transTimer_; }
    Timer& recTimer() { return *recTimer_; }
    Timer& statusTimer() { return *timerStatus_; }
    SerialPort& port() { return port_; }
    Dialogs& dialogs() { return dialogs_; }
    MainWindowState& window() { return w_; }

  private:
    void startReplyTimer();
    void clearBehindFrame(int frameLength);
    void transmit(const QByteArray& bytes);
    void showJunk();
    void takeFrames();
    void dispatch(const QByteArray& frame);
    void runHandler(const ReplyHandler& handler, const QByteArray& frame, uint8_t code);
    void discard(const QByteArray& bytes);
    void mirrorHeldBytes();
    void expect(ReplyMatch match, uint8_t code);
    const ReplyHandler* handlerFor(uint8_t code) const;

    MainWindowState& w_;
    SerialPort& port_;
    Dialogs& dialogs_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> transTimer_;
    std::unique_ptr<Timer> recTimer_;
    std::unique_ptr<Timer> timerStatus_;
    std::array<ReplyHandler, 256> handlers_{};
    // Received bytes not yet taken as a frame; the frame being assembled stands at the head.
    QByteArray held_;
    // What answers the outstanding request (empty when none is outstanding).
    ReplyMatch expected_;
    // The code of the last answer taken and how many copies of it may still arrive (one per
    // re-send of the request it answered). A device answers in order, so copies arrive before
    // the answer to any later request.
    uint8_t lastAnswerCode_ = 0;
    int copiesPending_ = 0;
};

}  // namespace tarvik
