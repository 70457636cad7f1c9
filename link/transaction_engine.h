#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/frame.h"
#include "link/rx_buffer.h"
#include "window/dialogs.h"
#include "window/main_window_state.h"
#include "window/serial_port.h"
#include "window/timer.h"

namespace tarvik {

// One request/reply exchange at a time: sending with the reply timer and its re-sends,
// assembling replies from the pieces the port delivers, recognising them and handing each to
// the handler of its code. Also owns the lamps, the status line and the cancel button.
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

    // Sends the request whose payload stands in TxFrame from position 3 on.
    void SendCommand(uint8_t code, int frameLength);
    // For senders that built the whole frame in TxFrame themselves: disables the tab pages,
    // then sends the first `frameLength` bytes under the reply timer.
    void sendBuiltFrame(int frameLength);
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
    void offerToHandlers();
    const ReplyHandler* handlerFor(uint8_t code) const;

    MainWindowState& w_;
    SerialPort& port_;
    Dialogs& dialogs_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> transTimer_;
    std::unique_ptr<Timer> recTimer_;
    std::unique_ptr<Timer> timerStatus_;
    std::array<ReplyHandler, 256> handlers_{};
};

}  // namespace tarvik
