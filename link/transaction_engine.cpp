#include "link/transaction_engine.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/reply_recognition.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString NoReplyCaption = QStringLiteral("Greska!!!");
const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString PleaseWait = QStringLiteral("Molimo sacekajte...");

}  // namespace

TransactionEngine::TransactionEngine(MainWindowState& w, SerialPort& port, Dialogs& dialogs,
                                     TimerFactory& timers)
    : w_(w),
      port_(port),
      dialogs_(dialogs),
      timer_(timers.createTimer()),
      transTimer_(timers.createTimer()),
      recTimer_(timers.createTimer()),
      timerStatus_(timers.createTimer()) {
    timer_->setInterval(ReplyTimeoutMs);
    transTimer_->setInterval(LampMs);
    recTimer_->setInterval(LampMs);
    timerStatus_->setInterval(StatusClearMs);
    timer_->onTick = [this] { TimerTimer(); };
    transTimer_->onTick = [this] { TransTimerTimer(); };
    recTimer_->onTick = [this] { RecTimerTimer(); };
    timerStatus_->onTick = [this] { TimerStatusTimer(); };
    // Every change of the status line starts (never restarts) its clearing timer.
    QString lastStatus = w_.edtStatus.text();
    w_.edtStatus.changed.connect([this, lastStatus]() mutable {
        if (w_.edtStatus.text() != lastStatus) {
            lastStatus = w_.edtStatus.text();
            timerStatus_->enable();
        }
    });
}

void TransactionEngine::setReplyHandler(uint8_t code, ReplyHandler handler) {
    handlers_[code] = std::move(handler);
}

const TransactionEngine::ReplyHandler* TransactionEngine::handlerFor(uint8_t code) const {
    const uint8_t family = code & 0xF0;
    if ((family == Code::ReadLogoChunk || family == Code::WriteLogoChunk) && handlers_[family]) {
        return &handlers_[family];
    }
    return handlers_[code] ? &handlers_[code] : nullptr;
}

void TransactionEngine::SendCommand(uint8_t code, int frameLength) {
    if (frameLength < 4 || frameLength > FrameCapacity) {
        throw PlatformError(QStringLiteral("Neispravna duzina okvira: %1").arg(frameLength));
    }
    w_.page.setEnabled(false);
    TxFrame[0] = FrameStart;
    TxFrame[1] = code;
    TxFrame[2] = static_cast<uint8_t>(frameLength - 4);
    TxFrame[static_cast<size_t>(frameLength - 1)] = FrameEnd;
    clearBehindFrame(frameLength);
    TxText = QByteArray(reinterpret_cast<const char*>(TxFrame.data()), frameLength);
    startReplyTimer();
    transmit(TxText);
}

void TransactionEngine::sendBuiltFrame(int frameLength) {
    if (frameLength < 4 || frameLength > FrameCapacity) {
        throw PlatformError(QStringLiteral("Neispravna duzina okvira: %1").arg(frameLength));
    }
    w_.page.setEnabled(false);
    clearBehindFrame(frameLength);
    TxText = QByteArray(reinterpret_cast<const char*>(TxFrame.data()), frameLength);
    startReplyTimer();
    transmit(TxText);
}

// A re-send repeats TxFrame through its last non-zero byte, so nothing may stand behind the frame.
void TransactionEngine::clearBehindFrame(int frameLength) {
    std::fill(TxFrame.begin() + frameLength, TxFrame.end(), uint8_t{0});
}

void TransactionEngine::startReplyTimer() {
    AwaitingReply = true;
    timer_->enable();
    RetryCount = 0;
    w_.LedTrans.setLit(true);
    transTimer_->enable();
}

void TransactionEngine::transmit(const QByteArray& bytes) {
    const QString error = port_.write(bytes);
    if (!error.isEmpty()) {
        throw PlatformError(error);
    }
}

void TransactionEngine::AcceptReply() {
    w_.page.setEnabled(true);
    AwaitingReply = false;
    timer_->disable();
    w_.LedRec.setLit(true);
    recTimer_->enable();
    RxCount = 0;
    w_.PBar.setPosition(ProgressBar::Max);
}

void TransactionEngine::ComPortRxChar(int /*count*/) {
    const QByteArray piece = port_.readAll();
    // Bytes beyond the 260-byte buffer are dropped: no frame is that long, so the over-length
    // rule below discards the frame anyway and the reply timer asks again.
    for (const char byte : piece) {
        if (RxCount >= ReceiveBuffer::Size) {
            break;
        }
        ++RxCount;
        RxBuffer.set(RxCount, static_cast<uint8_t>(byte));
    }
    if (RxCount > 0 && RxBuffer[1] != FrameStart) {
        showJunk();
    }
    if (CancelRequested) {
        w_.edtStatus.setText(QString());
        CancelRequested = false;
        w_.PBar.setPosition(0);
        RxCount = 0;
        RxBuffer.clear();
    }
    if (RxBuffer[1] != FrameStart) {
        RxCount = 0;
    }
    offerToHandlers();
    if (RxCount > RxBuffer[3] + 4) {
        RxCount = 0;
    }
}

void TransactionEngine::showJunk() {
    QString shown;
    for (int i = 1; i <= RxCount; ++i) {
        const uint8_t byte = RxBuffer[i];
        if (byte > 0x1F) {
            shown += fromCp1251(static_cast<char>(byte));
        }
    }
    w_.edtStatus.setText(QString());
    w_.edtStatus.setText(shown);
    RxCount = 0;
    RxBuffer.clear();
}

void TransactionEngine::offerToHandlers() {
    const auto code = recogniseReply(RxBuffer.head(RxCount));
    if (!code) {
        return;
    }
    const ReplyHandler* handler = handlerFor(*code);
    if (handler == nullptr) {
        return;
    }
    // Bytes left behind by an earlier, discarded frame never reach a handler as data.
    RxBuffer.clearFrom(RxCount + 1);
    // Copy the handler: it may replace handlers while it runs.
    const ReplyHandler run = *handler;
    try {
        run(*code);
    } catch (...) {
        RxCount = 0;
        RxBuffer.clear();
        throw;
    }
    // Each frame is handled once, whatever the handler did.
    RxCount = 0;
    RxBuffer.clear();
}

void TransactionEngine::TimerTimer() {
    timer_->disable();
    if (!AwaitingReply) {
        return;
    }
    if (RetryCount > 2 || !port_.isOpen() || CancelRequested) {
        LogoFlagSent = false;
        StateTotalsPending = false;
        RetryCount = 0;
        CancelRequested = false;
        TxFrame.fill(0);
        w_.BtnOtkaz.setVisible(false);
        w_.page.setEnabled(true);
        w_.edtStatus.setText(QString());
        dialogs_.messageBox(NoReplyCaption, NoReplyText);
        return;
    }
    ++RetryCount;
    w_.edtStatus.setText(PleaseWait);
    int last = FrameCapacity - 1;
    while (last >= 0 && TxFrame[static_cast<size_t>(last)] == 0) {
        --last;
    }
    // The timer runs again before the write, so a failed write is given up on the next tick.
    timer_->enable();
    transmit(QByteArray(reinterpret_cast<const char*>(TxFrame.data()), last + 1));
}

void TransactionEngine::BtnOtkazClick() {
    w_.page.setEnabled(true);
    timer_->disable();
    AwaitingReply = false;
    CancelRequested = true;
    w_.BtnOtkaz.setVisible(false);
}

void TransactionEngine::TransTimerTimer() {
    w_.LedTrans.setLit(false);
    transTimer_->disable();
}

void TransactionEngine::RecTimerTimer() {
    w_.LedRec.setLit(false);
    recTimer_->disable();
}

void TransactionEngine::TimerStatusTimer() {
    w_.edtStatus.setText(QString());
    timerStatus_->disable();
}

void TransactionEngine::resetForStartup() {
    LogoFlagSent = false;
    StateTotalsPending = false;
    RxCount = 0;
    RxBuffer.clear();
    RetryCount = 0;
    CancelRequested = false;
    w_.BtnOtkaz.setVisible(false);
    AwaitingReply = false;
    timerStatus_->disable();
    timer_->disable();
}

}  // namespace tarvik
