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

void TransactionEngine::setReplyHandler(uint8_t code, ReplyHandler handler, EndHandler ended) {
    handlers_[code] = std::move(handler);
    endHandlers_[code] = std::move(ended);
}

namespace {

// The slot of a code: a logo chunk family shares the handlers of its first code.
uint8_t slotOf(uint8_t code, const std::array<TransactionEngine::ReplyHandler, 256>& handlers) {
    const uint8_t family = code & 0xF0;
    if ((family == Code::ReadLogoChunk || family == Code::WriteLogoChunk) && handlers[family]) {
        return family;
    }
    return code;
}

bool isRefusal(uint8_t code) {
    return code == Code::RefusalTryAgain || code == Code::RefusalAmountPending;
}

// The article number an article read request names, or -1 for any other request.
int articleReadNumber(const QByteArray& frame) {
    if (frame.size() < 6 || static_cast<uint8_t>(frame[1]) != Code::ReadArticle) {
        return -1;
    }
    return static_cast<uint8_t>(frame[3]) | (static_cast<uint8_t>(frame[4]) << 8);
}

constexpr int ArticleNumbers = 3000;

std::span<const uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

}  // namespace

const TransactionEngine::ReplyHandler* TransactionEngine::handlerFor(uint8_t code) const {
    const uint8_t slot = slotOf(code, handlers_);
    return handlers_[slot] ? &handlers_[slot] : nullptr;
}

const TransactionEngine::EndHandler* TransactionEngine::endHandlerFor(uint8_t code) const {
    const uint8_t slot = slotOf(code, handlers_);
    return endHandlers_[slot] ? &endHandlers_[slot] : nullptr;
}

void TransactionEngine::SendCommand(uint8_t code, int frameLength, ReplyMatch match) {
    if (frameLength < 4 || frameLength > FrameCapacity) {
        throw PlatformError(QStringLiteral("Neispravna duzina okvira: %1").arg(frameLength));
    }
    TxFrame[0] = FrameStart;
    TxFrame[1] = code;
    TxFrame[2] = static_cast<uint8_t>(frameLength - 4);
    TxFrame[static_cast<size_t>(frameLength - 1)] = FrameEnd;
    sendBuiltFrame(frameLength, std::move(match));
}

void TransactionEngine::sendBuiltFrame(int frameLength, ReplyMatch match) {
    if (frameLength < 4 || frameLength > FrameCapacity) {
        throw PlatformError(QStringLiteral("Neispravna duzina okvira: %1").arg(frameLength));
    }
    w_.page.setEnabled(false);
    const QByteArray frame(reinterpret_cast<const char*>(TxFrame.data()), frameLength);
    if (!match) {
        match = answeredByCode(TxFrame[1]);
    }
    send(frame, std::move(match));
}

void TransactionEngine::sendUnanswered(int frameLength) {
    const int length = std::clamp(frameLength, 0, FrameCapacity);
    TxText = QByteArray(reinterpret_cast<const char*>(TxFrame.data()), length);
    transmit(TxText);
}

// A request sent while another is in flight (a button outside the tab pages) takes its place;
// the transfer of the one it replaces is over.
void TransactionEngine::send(QByteArray frame, ReplyMatch match) {
    if (AwaitingReply()) {
        const Abandoned replaced = abandonInFlight();
        linkEvent.notify(LinkEvent::Cancelled, replaced.lastSent);
        tellRecord(replaced.code, TransferOutcome::Cancelled);
    }
    OutstandingRequest request{std::move(frame), std::move(match), 0, false};
    const bool uncertain = state_ == LinkState::Uncertain;
    if (uncertain && barrierPossible_ && barrierPossible_()) {
        sendBarrier(std::move(request));
        return;
    }
    request.afterUncertainty = uncertain;
    putInFlight(std::move(request));
}

// Sends `request` as the one in flight, with a fresh reply period.
void TransactionEngine::putInFlight(OutstandingRequest request) {
    inFlight_ = std::move(request);
    inFlight_.sends = 1;
    state_ = LinkState::Awaiting;
    TxText = inFlight_.frame;
    timer_->disable();
    timer_->enable();
    w_.LedTrans.setLit(true);
    transTimer_->enable();
    transmit(TxText);
}

// The barrier: an article read whose answer names a number that no answer still owed can name.
void TransactionEngine::sendBarrier(OutstandingRequest parked) {
    const uint16_t number = chooseBarrierArticle(parked);
    QByteArray frame(6, '\0');
    frame[0] = static_cast<char>(FrameStart);
    frame[1] = static_cast<char>(Code::ReadArticle);
    frame[2] = 2;
    frame[3] = static_cast<char>(number & 0xFF);
    frame[4] = static_cast<char>(number >> 8);
    frame[5] = static_cast<char>(FrameEnd);
    parked_ = std::move(parked);
    ++BarriersSent;
    linkEvent.notify(LinkEvent::Barrier, frame);
    OutstandingRequest barrier{frame, answeredByRecord(Code::ReadArticle, number, 2), 0, false};
    putInFlight(std::move(barrier));
    state_ = LinkState::Draining;
}

uint16_t TransactionEngine::chooseBarrierArticle(const OutstandingRequest& parked) {
    const int asked = articleReadNumber(parked.frame);
    for (int tries = 0; tries < ArticleNumbers; ++tries) {
        const uint16_t number = nextBarrierArticle_;
        nextBarrierArticle_ = number <= 1 ? ArticleNumbers : number - 1;
        if (number != asked && !owedArticles_.contains(number)) {
            return number;
        }
    }
    return nextBarrierArticle_;
}

void TransactionEngine::rememberOwed(const OutstandingRequest& request) {
    const int number = articleReadNumber(request.frame);
    if (number >= 0) {
        owedArticles_.insert(static_cast<uint16_t>(number));
    }
}

// A given-up or cancelled barrier ends the transfer of the request parked behind it.
TransactionEngine::Abandoned TransactionEngine::abandonInFlight() {
    Abandoned gone{state_ == LinkState::Draining ? parked_.code() : inFlight_.code(),
                   inFlight_.frame};
    timer_->disable();
    rememberOwed(inFlight_);
    inFlight_ = {};
    parked_ = {};
    held_.clear();
    state_ = LinkState::Uncertain;
    return gone;
}

void TransactionEngine::transmit(const QByteArray& bytes) {
    const QString error = port_.write(bytes);
    if (!error.isEmpty()) {
        throw PlatformError(error);
    }
}

void TransactionEngine::AcceptReplyQuietly() {
    // An unsolicited frame handled while a request is in flight leaves that request alone.
    if (!AwaitingReply()) {
        w_.page.setEnabled(true);
        timer_->disable();
    }
    RxCount = 0;
}

void TransactionEngine::AcceptReply() {
    AcceptReplyQuietly();
    w_.LedRec.setLit(true);
    recTimer_->enable();
    w_.PBar.setPosition(ProgressBar::Max);
}

void TransactionEngine::doubtLastAnswer() {
    if (state_ == LinkState::Idle) {
        state_ = LinkState::Uncertain;
    }
}

void TransactionEngine::offerCancel() {
    w_.BtnOtkaz.setVisible(true);
}

void TransactionEngine::ComPortRxChar(int /*count*/) {
    port_.readInto(held_);
    if (!held_.isEmpty() && static_cast<uint8_t>(held_[0]) != FrameStart) {
        showJunk();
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

// The request in flight, where its answer cannot equal it, is looked for as the line's echo.
void TransactionEngine::takeFrames() {
    const bool echoPossible = AwaitingReply() && !answerMayEqualRequest(inFlight_.code());
    const QByteArray echo = echoPossible ? inFlight_.frame : QByteArray();
    splitFrames(
        held_, [this](const QByteArray& frame) { dispatch(frame); },
        [this](const QByteArray& bytes) { discard(bytes); }, bytesOf(echo));
}

void TransactionEngine::discard(const QByteArray& bytes) {
    ++DiscardedReplies;
    linkEvent.notify(LinkEvent::Discarded, bytes);
}

// Hands a complete frame on when it answers the request in flight (a refusal answers any), or
// is the unsolicited 0x96, or is a refusal while nothing is in flight; anything else, and
// everything before the barrier's answer, is discarded.
void TransactionEngine::dispatch(const QByteArray& frame) {
    const std::span<const uint8_t> bytes = bytesOf(frame);
    const auto code = recogniseReply(bytes);
    const ReplyHandler* handler = code ? handlerFor(*code) : nullptr;
    if (handler == nullptr) {
        discard(frame);
        return;
    }
    const ReplyHandler run = *handler;
    if (*code == Code::TotalsCleared) {
        runHandler(run, frame, *code);
        return;
    }
    switch (state_) {
        case LinkState::Draining:
            if (inFlight_.match(bytes)) {
                linkEvent.notify(LinkEvent::Answered, frame);
                onBarrierAnswer();
            } else {
                discard(frame);
            }
            return;
        case LinkState::Awaiting:
            if (isRefusal(*code) || inFlight_.match(bytes)) {
                answered(run, frame, *code);
            } else {
                discard(frame);
            }
            return;
        case LinkState::Idle:
        case LinkState::Uncertain:
            // A refusal that answers nothing is shown all the same.
            if (isRefusal(*code)) {
                runHandler(run, frame, *code);
            } else {
                discard(frame);
            }
            return;
    }
}

// The request in flight is answered: the line is certain again unless the request went out
// more than once or after an uncertainty, and the handler may send the next request.
void TransactionEngine::answered(const ReplyHandler& handler, const QByteArray& frame,
                                 uint8_t code) {
    const OutstandingRequest done = std::move(inFlight_);
    inFlight_ = {};
    timer_->disable();
    if (done.sends > 1) {
        rememberOwed(done);
    }
    const bool mayStillOwe = done.sends > 1 || done.afterUncertainty;
    state_ = mayStillOwe ? LinkState::Uncertain : LinkState::Idle;
    linkEvent.notify(LinkEvent::Answered, frame);
    runHandler(handler, frame, code);
    if (isRefusal(code)) {
        endChain(done.code(), TransferOutcome::Refused);
    }
}

// Everything older is gone; copies of the barrier's own answer name its number, which the
// parked request's match does not take.
void TransactionEngine::onBarrierAnswer() {
    const OutstandingRequest barrier = std::move(inFlight_);
    owedArticles_.clear();
    if (barrier.sends > 1) {
        rememberOwed(barrier);
    }
    w_.LedRec.setLit(true);
    recTimer_->enable();
    OutstandingRequest parked = std::move(parked_);
    parked_ = {};
    putInFlight(std::move(parked));
}

void TransactionEngine::runHandler(const ReplyHandler& handler, const QByteArray& frame,
                                   uint8_t code) {
    RxCount = static_cast<int>(frame.size());
    RxBuffer.assign(bytesOf(frame));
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
    RxCount = static_cast<int>(std::min<qsizetype>(held_.size(), ReceiveBuffer::Size));
    RxBuffer.assign(bytesOf(held_).first(static_cast<size_t>(RxCount)));
}

void TransactionEngine::tellRecord(uint8_t code, TransferOutcome outcome) {
    if (const EndHandler* ended = endHandlerFor(code)) {
        const EndHandler run = *ended;
        run(outcome);
    }
}

void TransactionEngine::endChain(uint8_t code, TransferOutcome outcome) {
    tellRecord(code, outcome);
    endTransfer(outcome);
}

void TransactionEngine::TimerTimer() {
    timer_->disable();
    if (!AwaitingReply()) {
        return;
    }
    if (inFlight_.sends >= MostSends || !port_.isOpen()) {
        // Nothing else is sent, not even a request parked behind a barrier.
        const Abandoned gone = abandonInFlight();
        TxFrame.fill(0);
        w_.BtnOtkaz.setVisible(false);
        w_.page.setEnabled(true);
        w_.edtStatus.setText(QString());
        linkEvent.notify(LinkEvent::GaveUp, gone.lastSent);
        dialogs_.messageBox(NoReplyCaption, NoReplyText);
        endChain(gone.code, TransferOutcome::NoReply);
        return;
    }
    ++inFlight_.sends;
    w_.edtStatus.setText(PleaseWait);
    // The timer runs again before the write, so a failed write is given up on the next tick.
    timer_->enable();
    linkEvent.notify(LinkEvent::Resent, inFlight_.frame);
    transmit(inFlight_.frame);
}

void TransactionEngine::BtnOtkazClick() {
    w_.page.setEnabled(true);
    w_.BtnOtkaz.setVisible(false);
    if (!AwaitingReply()) {
        return;
    }
    const Abandoned gone = abandonInFlight();
    w_.edtStatus.setText(QString());
    w_.PBar.setPosition(0);
    linkEvent.notify(LinkEvent::Cancelled, gone.lastSent);
    endChain(gone.code, TransferOutcome::Cancelled);
}

void TransactionEngine::portOpened() {
    held_.clear();
    if (portWasOpen_ && state_ == LinkState::Idle) {
        state_ = LinkState::Uncertain;
    } else if (portWasOpen_ && state_ == LinkState::Awaiting) {
        inFlight_.afterUncertainty = true;
    }
    portWasOpen_ = true;
}

void TransactionEngine::portClosed() {
    held_.clear();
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
    RxCount = 0;
    RxBuffer.clear();
    held_.clear();
    inFlight_ = {};
    parked_ = {};
    owedArticles_.clear();
    state_ = LinkState::Idle;
    w_.BtnOtkaz.setVisible(false);
    timerStatus_->disable();
    timer_->disable();
}

}  // namespace tarvik
