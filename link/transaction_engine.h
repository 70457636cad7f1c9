#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "link/frame.h"
#include "link/line_echo.h"
#include "link/link_state.h"
#include "link/owed_articles.h"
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
    Answered,    // a frame taken as the answer to the outstanding request
    Resent,      // the outstanding request went out again
    GaveUp,      // no answer after the re-sends
    Cancelled,   // "Prekini"
    Junk,        // bytes that do not begin a frame, shown in the status line
    Discarded,   // a complete frame that answers no outstanding request, or bytes skipped
    Barrier,     // the barrier went out before the next request
    SendFailed,  // the port refused to send the request
};

// One request/reply exchange at a time (see link/link_state.h): sending with the reply timer and
// its re-sends, assembling replies from the pieces the port delivers, recognising them and
// handing the answer to the request in flight to the handler of its code. Anything else is
// discarded: copies, answers to earlier requests, the line's echo, and every frame that comes
// before the barrier's answer once the line is uncertain. The unsolicited 0x96 is handled as it
// comes. Also owns the lamps, the status line and the cancel button.
class TransactionEngine {
  public:
    static constexpr int ReplyTimeoutMs = 5000;
    static constexpr int StatusClearMs = 3000;
    static constexpr int LampMs = 500;
    // A request goes out four times in all before it is given up.
    static constexpr int MostSends = 4;

    TransactionEngine(MainWindowState& w, SerialPort& port, Dialogs& dialogs, TimerFactory& timers);

    // The buffers the record modules build requests in and read replies from.
    std::array<uint8_t, FrameCapacity> TxFrame{};
    QByteArray TxText;
    ReceiveBuffer RxBuffer;
    int RxCount = 0;

    // Views of the line's state; only the engine changes it.
    LinkState state() const { return state_; }
    bool AwaitingReply() const {
        return state_ == LinkState::Awaiting || state_ == LinkState::Draining;
    }
    // Re-sends of the request in flight so far (0 to 3).
    int RetryCount() const { return AwaitingReply() ? inFlight_.sends - 1 : 0; }

    // A reply handler runs for the answer to its request (the code is passed, so one handler can
    // serve a chunk family); it runs AcceptReply itself as its first step. The end handler, if
    // any, is told when the engine ends a transfer whose request is under that code: no reply,
    // cancelled or refused.
    using ReplyHandler = std::function<void(uint8_t code)>;
    using EndHandler = std::function<void(TransferOutcome)>;
    // Registers the handlers of a code; for a chunk family pass its first code (0xE0, 0xD0).
    void setReplyHandler(uint8_t code, ReplyHandler handler, EndHandler ended = {});
    // Whether the printer is in a mode that answers the barrier (set by the service mode).
    void setBarrierPossible(std::function<bool()> possible) {
        barrierPossible_ = std::move(possible);
    }
    // Told when a barrier, or a request that goes without one because it must (leaving service
    // mode), is given up: the printer may have been switched off and on and left service mode.
    // Returns true when it has told the user, so the engine shows no no-reply box of its own.
    void setSilenceHandler(std::function<bool()> handler) { silence_ = std::move(handler); }

    void clearTxFrame() { TxFrame.fill(0); }
    void clearRxBuffer() { RxBuffer.clear(); }

    // Sends the request whose payload stands in TxFrame from position 3 on. `match` says which
    // reply answers it; by default any reply under the request's code.
    void SendCommand(uint8_t code, int frameLength, ReplyMatch match = {});
    // For senders that built the whole frame in TxFrame themselves: disables the tab pages,
    // then sends the first `frameLength` bytes under the reply timer.
    void sendBuiltFrame(int frameLength, ReplyMatch match = {});
    // Writes the frame built in TxFrame at once and awaits nothing: the port closes right after.
    void sendUnanswered(int frameLength);
    // The common first steps of every accepted reply: tab pages, reply timer, receive lamp,
    // progress bar at 16.
    void AcceptReply();
    // The same without the lamp and the progress bar.
    void AcceptReplyQuietly();
    // A handler tells the engine that the answer it was given repeats the one before (the printer
    // asks for the same record again): it may be the line's copy, with the real answer still on
    // its way, so the next request goes behind a barrier.
    void doubtLastAnswer();
    // Shows "Prekini" for a transfer the user may cancel.
    void offerCancel();

    void ComPortRxChar(int count);
    void TimerTimer();
    void BtnOtkazClick();
    void TransTimerTimer();
    void RecTimerTimer();
    void TimerStatusTimer();

    // The port was opened or closed: bytes from before are dropped, and once the port opens
    // again the printer may owe answers to requests of the earlier connection.
    void portOpened();
    void portClosed();

    // Clears the engine state as the start-up steps do.
    void resetForStartup();

    // A record module reports the end of its transfer; the engine reports the ends it causes.
    void endTransfer(TransferOutcome outcome) {
        ++endsTold_;
        transferEnded.notify(outcome);
    }
    Signal<TransferOutcome> transferEnded;
    // Every re-send, give-up, cancel, junk, barrier and discarded frame, with the bytes concerned.
    Signal<LinkEvent, QByteArray> linkEvent;
    // Article numbers whose read answers may still come (no barrier names one of them).
    const std::set<uint16_t>& owedArticles() const { return owed_.numbers(); }
    // Complete frames (and skipped bytes) that answered nothing, since start.
    int DiscardedReplies = 0;
    // Barriers sent since start.
    int BarriersSent = 0;

    void setStatus(const QString& text) { w_.edtStatus.setText(text); }
    void setProgress(int position) { w_.PBar.setPosition(position); }

    Timer& replyTimer() { return *timer_; }
    Timer& transTimer() { return *transTimer_; }
    Timer& recTimer() { return *recTimer_; }
    Timer& statusTimer() { return *timerStatus_; }
    Timer& echoTimer() { return *echoTimer_; }
    const LineEcho& lineEcho() const { return echo_; }
    SerialPort& port() { return port_; }
    Dialogs& dialogs() { return dialogs_; }
    MainWindowState& window() { return w_; }

  private:
    void send(QByteArray frame, ReplyMatch match);
    void putInFlight(OutstandingRequest request, LinkState state = LinkState::Awaiting);
    void sendBarrier(OutstandingRequest parked);
    void transmit(const QByteArray& bytes);
    void transmitInFlight();
    void dropHeldBytes();
    void onEqualFrame(const QByteArray& frame);
    void echoWaitOver();
    void barrierRefused(const ReplyHandler& handler, const QByteArray& frame, uint8_t code);
    void giveUp();
    void showJunk();
    void takeFrames();
    void dispatch(const QByteArray& frame);
    void answered(const ReplyHandler& handler, const QByteArray& frame, uint8_t code);
    void onBarrierAnswer();
    void runHandler(const ReplyHandler& handler, const QByteArray& frame, uint8_t code);
    void discard(const QByteArray& bytes);
    void mirrorHeldBytes();
    void awaitWholeFrames();
    // The request in flight is over without its answer: the printer may still send it.
    struct Abandoned {
        uint8_t code;  // the code of the transfer it ends
        QByteArray lastSent;
    };
    Abandoned abandonInFlight();
    // Tells the record whose request is under `code` how the engine ended its transfer.
    void tellRecord(uint8_t code, TransferOutcome outcome);
    // The same, and the end of the transfer for everyone who listens.
    void endChain(uint8_t code, TransferOutcome outcome);
    const ReplyHandler* handlerFor(uint8_t code) const;
    const EndHandler* endHandlerFor(uint8_t code) const;

    MainWindowState& w_;
    SerialPort& port_;
    Dialogs& dialogs_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> transTimer_;
    std::unique_ptr<Timer> recTimer_;
    std::unique_ptr<Timer> timerStatus_;
    // Waits, on a line whose echo is not known yet, for a frame to follow one equal to the request.
    std::unique_ptr<Timer> echoTimer_;
    std::array<ReplyHandler, 256> handlers_{};
    std::array<EndHandler, 256> endHandlers_{};
    std::function<bool()> barrierPossible_;
    std::function<bool()> silence_;
    LineEcho echo_;
    // A frame equal to the request in flight, waiting to see whether a second frame follows.
    QByteArray equalFrame_;
    // Transfers ended so far: tells whether a handler that failed has ended its own.
    int endsTold_ = 0;
    // Received bytes not yet taken as a frame; the frame being assembled stands at the head.
    QByteArray held_;

    LinkState state_ = LinkState::Idle;
    // The request in flight (the barrier while draining); empty when none is.
    OutstandingRequest inFlight_;
    // While draining: the request that goes out once the barrier is answered.
    OutstandingRequest parked_;
    // Article numbers whose read answers may still come; the barrier names none of them.
    OwedArticles owed_;
    bool portWasOpen_ = false;
};

}  // namespace tarvik
