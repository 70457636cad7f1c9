#include "link/transaction_engine.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/frame_splitter.h"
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

void TransactionEngine::SendCommand(uint8_t code, int frameLength, ReplyMatch match) {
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
    expect(std::move(match), code);
    startReplyTimer();
    transmit(TxText);
}

void TransactionEngine::sendBuiltFrame(int frameLength, ReplyMatch match) {
    if (frameLength < 4 || frameLength > FrameCapacity) {
        throw PlatformError(QStringLiteral("Neispravna duzina okvira: %1").arg(frameLength));
    }
    w_.page.setEnabled(false);
    clearBehindFrame(frameLength);
    TxText = QByteArray(reinterpret_cast<const char*>(TxFrame.data()), frameLength);
    expect(std::move(match), TxFrame[1]);
    startReplyTimer();
    transmit(TxText);
}

void TransactionEngine::expect(ReplyMatch match, uint8_t code) {
    expected_ = match ? std::move(match) : answeredByCode(code);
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
    held_.append(port_.readAll());
    if (!held_.isEmpty() && static_cast<uint8_t>(held_[0]) != FrameStart) {
        showJunk();
    }
    if (CancelRequested) {
        w_.edtStatus.setText(QString());
        CancelRequested = false;
        w_.PBar.setPosition(0);
        held_.clear();
    }
    takeFrames();
    mirrorHeldBytes();
}

// Shows the printable bytes of a block that does not begin with FrameStart and drops it.
void TransactionEngine::showJunk() {
    QString shown;
    for (const char byte : held_.left(ReceiveBuffer::Size)) {
        if (static_cast<uint8_t>(byte) > 0x1F) {
            shown += fromCp1251(byte);
        }
    }
    w_.edtStatus.setText(QString());
    w_.edtStatus.setText(shown);
    linkEvent.notify(LinkEvent::Junk, held_);
    held_.clear();
}

// A frame that lines up by chance inside skipped bytes still has to answer the outstanding
// request before anything acts on it.
void TransactionEngine::takeFrames() {
    splitFrames(
        held_, [this](const QByteArray& frame) { dispatch(frame); },
        [this](const QByteArray& bytes) { discard(bytes); });
}

void TransactionEngine::discard(const QByteArray& bytes) {
    ++DiscardedReplies;
    linkEvent.notify(LinkEvent::Discarded, bytes);
}

// Hands a complete frame to its code's handler when it answers the outstanding request, is the
// unsolicited 0x96, or is a refusal; anything else is discarded.
void TransactionEngine::dispatch(const QByteArray& frame) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(frame.constData()),
                                         static_cast<size_t>(frame.size()));
    const auto code = recogniseReply(bytes);
    const ReplyHandler* handler = code ? handlerFor(*code) : nullptr;
    if (handler == nullptr) {
        discard(frame);
        return;
    }
    const ReplyHandler run = *handler;
    if (*code == Code::TotalsCleared) {
        // Unsolicited: it is shown, and the outstanding request, if any, stays outstanding.
        const bool awaiting = AwaitingReply;
        ReplyMatch outstanding = expected_;
        runHandler(run, frame, *code);
        if (awaiting && !AwaitingReply) {
            w_.page.setEnabled(false);
            AwaitingReply = true;
            expected_ = std::move(outstanding);
            timer_->enable();
        }
        return;
    }
    const bool refusal = *code == Code::RefusalTryAgain || *code == Code::RefusalAmountPending;
    ReplyFit fit = ReplyFit::None;
    if (AwaitingReply && expected_) {
        fit = refusal ? ReplyFit::Record : expected_(bytes);
    }
    // A reply under the code of the last answer that names no other record may be a copy of it.
    if (fit != ReplyFit::Record && copiesPending_ > 0 && *code == lastAnswerCode_) {
        --copiesPending_;
        discard(frame);
        return;
    }
    // A refusal that answers nothing is shown all the same.
    if (fit == ReplyFit::None && !(refusal && !AwaitingReply)) {
        discard(frame);
        return;
    }
    const bool answered = fit != ReplyFit::None;
    lastAnswerCode_ = *code;
    copiesPending_ = answered ? RetryCount : 0;
    expected_ = {};
    if (answered) {
        linkEvent.notify(LinkEvent::Answered, frame);
    }
    runHandler(run, frame, *code);
    if (refusal && answered) {
        endTransfer(TransferOutcome::Refused);
    }
}

void TransactionEngine::runHandler(const ReplyHandler& handler, const QByteArray& frame,
                                   uint8_t code) {
    RxBuffer.clear();
    RxCount = static_cast<int>(frame.size());
    for (int i = 0; i < RxCount; ++i) {
        RxBuffer.set(i + 1, static_cast<uint8_t>(frame[i]));
    }
    try {
        handler(code);
    } catch (...) {
        RxCount = 0;
        RxBuffer.clear();
        throw;
    }
    // Each frame is handled once, whatever the handler did.
    RxCount = 0;
    RxBuffer.clear();
}

// RxBuffer and RxCount show the frame being assembled.
void TransactionEngine::mirrorHeldBytes() {
    RxBuffer.clear();
    RxCount = static_cast<int>(std::min<qsizetype>(held_.size(), ReceiveBuffer::Size));
    for (int i = 0; i < RxCount; ++i) {
        RxBuffer.set(i + 1, static_cast<uint8_t>(held_[i]));
    }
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
        // Given up means over: nothing the printer still sends continues this transfer.
        expected_ = {};
        w_.BtnOtkaz.setVisible(false);
        w_.page.setEnabled(true);
        w_.edtStatus.setText(QString());
        linkEvent.notify(LinkEvent::GaveUp, TxText);
        dialogs_.messageBox(NoReplyCaption, NoReplyText);
        endTransfer(TransferOutcome::NoReply);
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
    const QByteArray again(reinterpret_cast<const char*>(TxFrame.data()), last + 1);
    linkEvent.notify(LinkEvent::Resent, again);
    transmit(again);
}

void TransactionEngine::BtnOtkazClick() {
    w_.page.setEnabled(true);
    timer_->disable();
    AwaitingReply = false;
    CancelRequested = true;
    // Nothing that still arrives continues the cancelled transfer.
    expected_ = {};
    w_.BtnOtkaz.setVisible(false);
    linkEvent.notify(LinkEvent::Cancelled, TxText);
    endTransfer(TransferOutcome::Cancelled);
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
    held_.clear();
    expected_ = {};
    copiesPending_ = 0;
    RetryCount = 0;
    CancelRequested = false;
    w_.BtnOtkaz.setVisible(false);
    AwaitingReply = false;
    timerStatus_->disable();
    timer_->disable();
}

}  // namespace tarvik
