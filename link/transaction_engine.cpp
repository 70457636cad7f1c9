#include "link/transaction_engine.h"

#include <QScopeGuard>
#include <algorithm>
#include <utility>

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
      timerStatus_(timers.createTimer()),
      echoTimer_(timers.createTimer()) {
    timer_->setInterval(ReplyTimeoutMs);
    transTimer_->setInterval(LampMs);
    recTimer_->setInterval(LampMs);
    timerStatus_->setInterval(StatusClearMs);
    timer_->onTick = [this] { TimerTimer(); };
    transTimer_->onTick = [this] { TransTimerTimer(); };
    recTimer_->onTick = [this] { RecTimerTimer(); };
    timerStatus_->onTick = [this] { TimerStatusTimer(); };
    echoTimer_->onTick = [this] { echoWaitOver(); };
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
    // Leaving service mode never waits behind a barrier: a printer switched off and on meanwhile
    // would not answer the barrier, and the user could never leave.
    const bool leaving = request.code() == Code::LeaveService;
    if (uncertain && !leaving && barrierPossible_ && barrierPossible_()) {
        sendBarrier(std::move(request));
        return;
    }
    request.afterUncertainty = uncertain;
    putInFlight(std::move(request));
}

// Sends `request` as the one in flight, with a fresh reply period. Nothing received before it
// goes out can be its answer, so the bytes held then are dropped.
void TransactionEngine::putInFlight(OutstandingRequest request, LinkState state) {
    dropHeldBytes();
    inFlight_ = std::move(request);
    inFlight_.sends = 1;
    state_ = state;
    echo_.newRequest();
    TxText = inFlight_.frame;
    timer_->disable();
    timer_->enable();
    w_.LedTrans.setLit(true);
    transTimer_->enable();
    transmitInFlight();
}

// The unsolicited 0x96 answers no request, so one received before the request is kept (and
// handled in turn); everything else held is dropped.
void TransactionEngine::dropHeldBytes() {
    port_.readInto(held_);
    echoTimer_->disable();
    if (!equalFrame_.isEmpty()) {
        discard(std::exchange(equalFrame_, QByteArray()));
    }
    QByteArray kept;
    const auto keepOrDrop = [this, &kept](const QByteArray& frame) {
        const auto code = recogniseReply(bytesOf(frame));
        if (code && *code == Code::TotalsCleared) {
            kept += frame;
        } else {
            discard(frame);
        }
    };
    splitFrames(held_, keepOrDrop, [this](const QByteArray& bytes) { discard(bytes); });
    if (!held_.isEmpty()) {
        discard(held_);
    }
    held_ = kept;
    awaitWholeFrames();
}

// A send the port refuses ends the transfer at once: the request may or may not have left, so
// the line is uncertain, and nothing parked behind a barrier goes out.
void TransactionEngine::transmitInFlight() {
    const QString error = port_.write(inFlight_.frame);
    if (error.isEmpty()) {
        echo_.sent();
        return;
    }
    const Abandoned gone = abandonInFlight();
    w_.BtnOtkaz.setVisible(false);
    w_.page.setEnabled(true);
    w_.edtStatus.setText(QString());
    w_.PBar.setPosition(0);
    linkEvent.notify(LinkEvent::SendFailed, gone.lastSent);
    endChain(gone.code, TransferOutcome::Failed);
    throw PlatformError(error);
}

// The barrier: an article read whose answer names a number that no answer still owed can name.
void TransactionEngine::sendBarrier(OutstandingRequest parked) {
    const std::optional<uint16_t> chosen = owed_.chooseFor(parked.frame);
    if (!chosen) {
        // Every article number is still owed an answer: no barrier can prove the line, so
        // nothing is sent.
        linkEvent.notify(LinkEvent::GaveUp, parked.frame);
        w_.page.setEnabled(true);
        w_.BtnOtkaz.setVisible(false);
        dialogs_.messageBox(NoReplyCaption, NoReplyText);
        endChain(parked.code(), TransferOutcome::NoReply);
        return;
    }
    const uint16_t number = *chosen;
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
    putInFlight(std::move(barrier), LinkState::Draining);
}

// A given-up or cancelled barrier ends the transfer of the request parked behind it.
TransactionEngine::Abandoned TransactionEngine::abandonInFlight() {
    Abandoned gone{state_ == LinkState::Draining ? parked_.code() : inFlight_.code(),
                   inFlight_.frame};
    timer_->disable();
    owed_.remember(inFlight_.frame);
    inFlight_ = {};
    parked_ = {};
    // Every byte that has come goes, also those the port kept back for a whole frame.
    port_.readInto(held_);
    held_.clear();
    awaitWholeFrames();
    echoTimer_->disable();
    equalFrame_.clear();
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
    // Whatever the handlers did, the port is told what the bytes now held still need.
    const auto awaitNext = qScopeGuard([this] { awaitWholeFrames(); });
    const qsizetype before = held_.size();
    port_.readInto(held_);
    if (!equalFrame_.isEmpty() && held_.size() > before) {
        // Something followed the frame equal to the request: that frame was the line's echo.
        echoTimer_->disable();
        discard(std::exchange(equalFrame_, QByteArray()));
    }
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

// A frame equal to the request in flight may be the line's echo or the printer's answer.
void TransactionEngine::takeFrames() {
    const QByteArray request = AwaitingReply() ? inFlight_.frame : QByteArray();
    splitFrames(
        held_, [this](const QByteArray& frame) { dispatch(frame); },
        [this](const QByteArray& bytes) { discard(bytes); }, bytesOf(request),
        [this](const QByteArray& frame) { onEqualFrame(frame); });
}

void TransactionEngine::onEqualFrame(const QByteArray& frame) {
    const LineEcho::Verdict verdict = echo_.equalFrame();
    // The barrier's real answer carries the article; its echo never answers it.
    if (state_ == LinkState::Draining) {
        discard(frame);
        return;
    }
    switch (verdict) {
        case LineEcho::Verdict::Drop:
            discard(frame);
            return;
        case LineEcho::Verdict::Answer:
            dispatch(frame);
            return;
        case LineEcho::Verdict::Wait:
            break;
    }
    if (!equalFrame_.isEmpty()) {
        discard(equalFrame_);
    }
    equalFrame_ = frame;
    echoTimer_->disable();
    echoTimer_->setInterval(LineEcho::waitMs(static_cast<int>(inFlight_.frame.size())));
    echoTimer_->enable();
}

// Nothing followed the frame equal to the request: it is the printer's answer.
void TransactionEngine::echoWaitOver() {
    const auto awaitNext = qScopeGuard([this] { awaitWholeFrames(); });
    echoTimer_->disable();
    const QByteArray frame = std::exchange(equalFrame_, QByteArray());
    if (!frame.isEmpty() && state_ == LinkState::Awaiting) {
        dispatch(frame);
    }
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
            if (isRefusal(*code)) {
                barrierRefused(run, frame, *code);
            } else if (inFlight_.match(bytes)) {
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
        owed_.remember(done.frame);
    }
    const bool mayStillOwe = done.sends > 1 || done.afterUncertainty;
    state_ = mayStillOwe ? LinkState::Uncertain : LinkState::Idle;
    if (!isRefusal(code) && frame != done.frame) {
        echo_.answeredByOtherFrame();
    }
    linkEvent.notify(LinkEvent::Answered, frame);
    runHandler(handler, frame, code);
    if (isRefusal(code)) {
        endChain(done.code(), TransferOutcome::Refused);
    }
}

// A refusal in answer to the barrier is its answer (a printer that left service mode refuses
// record requests): the line is in step again, the refusal is shown and the parked transfer ends.
// Its number stays owed, in case the refusal was an older request's and the answer still comes.
void TransactionEngine::barrierRefused(const ReplyHandler& handler, const QByteArray& frame,
                                       uint8_t code) {
    const OutstandingRequest barrier = std::move(inFlight_);
    const OutstandingRequest parked = std::move(parked_);
    inFlight_ = {};
    parked_ = {};
    timer_->disable();
    owed_.clear();
    owed_.remember(barrier.frame);
    state_ = LinkState::Idle;
    linkEvent.notify(LinkEvent::Answered, frame);
    runHandler(handler, frame, code);
    endChain(parked.code(), TransferOutcome::Refused);
}

// Everything older is gone; copies of the barrier's own answer name its number, which the
// parked request's match does not take.
void TransactionEngine::onBarrierAnswer() {
    const OutstandingRequest barrier = std::move(inFlight_);
    echo_.answeredByOtherFrame();
    owed_.clear();
    if (barrier.sends > 1) {
        owed_.remember(barrier.frame);
    }
    w_.LedRec.setLit(true);
    recTimer_->enable();
    OutstandingRequest parked = std::move(parked_);
    parked_ = {};
    putInFlight(std::move(parked));
}

// A handler that fails ends its transfer, if it has not ended it itself and sent nothing new.
void TransactionEngine::runHandler(const ReplyHandler& handler, const QByteArray& frame,
                                   uint8_t code) {
    RxCount = static_cast<int>(frame.size());
    RxBuffer.assign(bytesOf(frame));
    const int endsBefore = endsTold_;
    try {
        handler(code);
    } catch (...) {
        RxCount = 0;
        RxBuffer.clear();
        if (endsTold_ == endsBefore && !AwaitingReply() && code != Code::TotalsCleared) {
            w_.BtnOtkaz.setVisible(false);
            endChain(code, TransferOutcome::Failed);
        }
        throw;
    }
    // Each frame is handled once, whatever the handler did.
    RxCount = 0;
    RxBuffer.clear();
}

// While a frame equal to the request waits to be judged by what follows it, every byte counts;
// otherwise nothing can happen before the frame at the head of the held bytes can be whole.
void TransactionEngine::awaitWholeFrames() {
    if (!equalFrame_.isEmpty()) {
        port_.awaitBytes(1);
        return;
    }
    const std::span<const uint8_t> request =
        AwaitingReply() ? bytesOf(inFlight_.frame) : std::span<const uint8_t>();
    port_.awaitBytes(static_cast<int>(bytesAwaited(bytesOf(held_), request)));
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
        giveUp();
        return;
    }
    ++inFlight_.sends;
    w_.edtStatus.setText(PleaseWait);
    timer_->enable();
    linkEvent.notify(LinkEvent::Resent, inFlight_.frame);
    transmitInFlight();
}

// Nothing else is sent, not even a request parked behind a barrier. A silent barrier, or a
// silent leave request, may mean the printer was switched off and on: the service mode says so.
void TransactionEngine::giveUp() {
    const bool silentPrinter =
        state_ == LinkState::Draining || inFlight_.code() == Code::LeaveService;
    const Abandoned gone = abandonInFlight();
    TxFrame.fill(0);
    w_.BtnOtkaz.setVisible(false);
    w_.page.setEnabled(true);
    w_.edtStatus.setText(QString());
    linkEvent.notify(LinkEvent::GaveUp, gone.lastSent);
    if (!(silentPrinter && silence_ && silence_())) {
        dialogs_.messageBox(NoReplyCaption, NoReplyText);
    }
    endChain(gone.code, TransferOutcome::NoReply);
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
    equalFrame_.clear();
    echoTimer_->disable();
    awaitWholeFrames();
    echo_.forget();
    if (portWasOpen_ && state_ == LinkState::Idle) {
        state_ = LinkState::Uncertain;
    } else if (portWasOpen_ && state_ == LinkState::Awaiting) {
        inFlight_.afterUncertainty = true;
    }
    portWasOpen_ = true;
}

// A transfer in flight ends with the port: its answer can no longer come on this connection.
void TransactionEngine::portClosed() {
    if (AwaitingReply()) {
        const Abandoned gone = abandonInFlight();
        w_.BtnOtkaz.setVisible(false);
        w_.page.setEnabled(true);
        linkEvent.notify(LinkEvent::Cancelled, gone.lastSent);
        endChain(gone.code, TransferOutcome::Cancelled);
    }
    held_.clear();
    equalFrame_.clear();
    echoTimer_->disable();
    awaitWholeFrames();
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
    equalFrame_.clear();
    echoTimer_->disable();
    inFlight_ = {};
    parked_ = {};
    owed_.clear();
    state_ = LinkState::Idle;
    awaitWholeFrames();
    w_.BtnOtkaz.setVisible(false);
    timerStatus_->disable();
    timer_->disable();
}

}  // namespace tarvik
