#include "records/logo.h"

#include <algorithm>

#include "link/messages.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"

namespace tarvik {

using namespace LogoDots;

namespace {

constexpr int ChunkFrameLength = ChunkBytes + 4;  // 260: length byte 255, 256 payload bytes
constexpr int LastChunk = ChunkCount - 1;

}  // namespace

LogoRecord::LogoRecord(RecordContext& context) : c_(context) {
    c_.w.imgGraphLogo.setDots(startupLogo());
    c_.w.BtnLogoOpen.onClick = [this] { BtnLogoOpenClick(); };
    c_.w.BtnLogoRead.onClick = [this] { BtnLogoReadClick(); };
    c_.w.BtnLogoWrite.onClick = [this] { BtnLogoWriteClick(); };
    c_.w.chbLogo.onToggled = [this] { chbLogoClick(); };
    const auto ended = [this](TransferOutcome outcome) { onEnded(outcome); };
    c_.engine.setReplyHandler(
        Code::ReadLogoChunk, [this](uint8_t code) { onChunkRead(code); }, ended);
    c_.engine.setReplyHandler(
        Code::ReadLogoFlag, [this](uint8_t) { onFlagRead(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteLogoChunk, [this](uint8_t code) { onChunkWanted(code); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteLogoFlag, [this](uint8_t) { onFlagReply(); }, ended);
}

void LogoRecord::BtnLogoOpenClick() {
    const auto file = c_.dialogs.pictureFile();
    if (!file) {
        return;
    }
    if (!file->error.isEmpty()) {
        c_.dialogs.messageBox(ErrorCaption, file->error);
        return;
    }
    c_.w.imgGraphLogo.setDots(file->dots);
    if (!file->notice.isEmpty()) {
        c_.dialogs.messageBox(NoticeCaption, file->notice);
    }
}

void LogoRecord::chbLogoClick() {
    MainWindowState& w = c_.w;
    if (w.chbLogo.checked()) {
        w.BtnLogoOpen.setEnabled(true);
        if (c_.service.InServiceMode) {
            w.BtnLogoWrite.setEnabled(true);
            w.imgGraphLogo.setEnabled(true);
        }
    } else {
        w.BtnLogoOpen.setEnabled(false);
        w.imgGraphLogo.setEnabled(false);
    }
}

void LogoRecord::clearBuffers() {
    c_.engine.clearTxFrame();
    c_.engine.clearRxBuffer();
}

// A read that ended early says how far it came; a write's flag is no longer on its way.
void LogoRecord::onEnded(TransferOutcome) {
    if (mode_ == Mode::Reading) {
        c_.engine.setStatus(unfinishedReadText(chunksRead_, ChunkCount + 1));
    }
    LogoFlagSent = false;
    mode_ = Mode::None;
}

void LogoRecord::BtnLogoReadClick() {
    c_.engine.clearTxFrame();
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    c_.w.page.setEnabled(false);
    c_.engine.setStatus(PleaseWaitText);
    // The write opens again only when this read has brought every chunk and the flag.
    c_.w.BtnLogoWrite.setEnabled(false);
    mode_ = Mode::Reading;
    chunksRead_ = 0;
    requestChunk(0);
}

// A chunk reply names its chunk in its code.
void LogoRecord::requestChunk(int chunk) {
    const auto code = static_cast<uint8_t>(Code::ReadLogoChunk + chunk);
    c_.engine.SendCommand(code, 4, answeredByCode(code));
}

void LogoRecord::paintChunk(int chunk) {
    LogoChunk dots{};
    for (int i = 0; i < ChunkBytes; ++i) {
        dots[static_cast<size_t>(i)] = c_.engine.RxBuffer.payload(i);
    }
    if (mode_ == Mode::Verifying) {
        if (dots != asked_.chunk(chunk)) {
            differing_.append(chunk + 1);
        }
        return;
    }
    LogoBitmap logo = c_.w.imgGraphLogo.dots();
    logo.setChunk(chunk, dots);
    c_.w.imgGraphLogo.setDots(logo);
}

void LogoRecord::onChunkRead(uint8_t code) {
    TransactionEngine& e = c_.engine;
    const int chunk = code & 0x0F;
    e.AcceptReply();
    e.setProgress(chunk + 1);
    paintChunk(chunk);
    ++chunksRead_;
    e.clearRxBuffer();

    c_.w.page.setEnabled(false);
    clearBuffers();
    if (chunk < LastChunk) {
        e.setStatus(mode_ == Mode::Verifying ? VerifyingText : PleaseWaitText);
        requestChunk(chunk + 1);
    } else {
        e.SendCommand(Code::ReadLogoFlag, 4);
    }
}

void LogoRecord::onFlagRead() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    const uint8_t flag = e.RxBuffer.payload(0);
    e.clearRxBuffer();
    e.setProgress(0);
    if (mode_ == Mode::Verifying) {
        finishVerifying((flag == FlagPrinted) == (askedFlag_ == FlagPrinted));
        return;
    }
    heldFlag_ = flag;
    // Only 0xCC means printed; chbLogoClick follows the change of the box.
    c_.w.chbLogo.setChecked(flag == FlagPrinted);
    mode_ = Mode::None;
    if (c_.service.InServiceMode && c_.w.BtnLogoRead.enabled()) {
        c_.w.BtnLogoWrite.setEnabled(true);
    }
    e.setStatus(ReadDoneText);
    e.endTransfer(TransferOutcome::Succeeded);
}

// Success only when the printer holds every chunk and the flag as sent; the picture and the box
// keep what the user asked for, so the next write repeats it.
void LogoRecord::finishVerifying(bool flagHeld) {
    mode_ = Mode::None;
    QStringList texts;
    if (!differing_.isEmpty()) {
        texts << QStringLiteral("Logo nije upisan u kasu (razlikuje se deo %1 od %2).")
                     .arg(serbianList(differing_))
                     .arg(ChunkCount);
    }
    if (!flagHeld) {
        texts << QStringLiteral("Oznaka stampanja loga nije upisana u kasu.");
    }
    endVerifiedWrite(c_, texts.join(QLatin1Char(' ')));
}

void LogoRecord::BtnLogoWriteClick() {
    c_.engine.clearTxFrame();
    if (!c_.service.InServiceMode) {
        return;
    }
    LogoFlagSent = false;
    mode_ = Mode::Writing;
    asked_ = c_.w.imgGraphLogo.dots();
    askedFlag_ = c_.w.chbLogo.checked() ? FlagPrinted : FlagNotPrinted;
    differing_.clear();
    askedChunk_ = 0;
    asks_ = 1;
    c_.w.page.setEnabled(false);
    c_.engine.setStatus(WritingText);
    sendChunk(0);
    c_.engine.setProgress(1);
}

// The printer answers a chunk by naming the chunk it wants next, a later one or the same one
// again, or with 0x50 when it has all; a reply naming an earlier chunk is an old answer.
void LogoRecord::sendChunk(int chunk) {
    TransactionEngine& e = c_.engine;
    const LogoChunk dots = asked_.chunk(chunk);
    e.clearTxFrame();
    e.TxFrame[0] = FrameStart;
    e.TxFrame[1] = static_cast<uint8_t>(Code::WriteLogoChunk + chunk);
    e.TxFrame[2] = static_cast<uint8_t>(ChunkBytes - 1);
    std::copy(dots.begin(), dots.end(), e.TxFrame.begin() + 3);
    e.TxFrame[ChunkFrameLength - 1] = FrameEnd;
    e.sendBuiltFrame(ChunkFrameLength, [chunk](std::span<const uint8_t> frame) {
        return frame.size() >= 2 &&
               (((frame[1] & 0xF0) == Code::WriteLogoChunk && (frame[1] & 0x0F) >= chunk) ||
                frame[1] == Code::WriteLogoFlag);
    });
}

void LogoRecord::stopWrite(const QString& text) {
    mode_ = Mode::None;
    c_.engine.setProgress(0);
    c_.engine.setStatus(QString());
    c_.dialogs.messageBox(ErrorCaption, text);
    c_.engine.endTransfer(TransferOutcome::Failed);
}

void LogoRecord::onChunkWanted(uint8_t code) {
    TransactionEngine& e = c_.engine;
    // The printer names the chunk it wants next.
    const int chunk = code & 0x0F;
    const int progress = c_.w.PBar.position();
    e.AcceptReply();
    e.setProgress(progress);
    clearBuffers();
    if (mode_ != Mode::Writing) {
        return;
    }
    asks_ = chunk == askedChunk_ ? asks_ + 1 : 1;
    askedChunk_ = chunk;
    if (asks_ > MostAsksPerChunk) {
        stopWrite(
            QStringLiteral("Kasa ponovo trazi deo loga %1; upis je prekinut.").arg(chunk + 1));
        return;
    }
    if (asks_ > 1) {
        e.doubtLastAnswer();
    }
    e.setStatus(WritingText);
    c_.w.page.setEnabled(false);
    sendChunk(chunk);
    if (chunk < LastChunk) {
        e.setProgress(chunk + 1);
    }
}

void LogoRecord::onFlagReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReplyQuietly();
    clearBuffers();
    if (mode_ != Mode::Writing) {
        return;
    }
    if (!LogoFlagSent) {
        // The printer has taken every chunk: now the print flag.
        LogoFlagSent = true;
        c_.w.page.setEnabled(false);
        e.TxFrame[3] = askedFlag_;
        e.SendCommand(Code::WriteLogoFlag, 5);
        return;
    }
    // Both are acknowledged: read them back.
    LogoFlagSent = false;
    mode_ = Mode::Verifying;
    chunksRead_ = 0;
    e.setProgress(0);
    e.setStatus(VerifyingText);
    c_.w.page.setEnabled(false);
    requestChunk(0);
}

}  // namespace tarvik
