#include "records/logo.h"

#include <algorithm>

#include "link/messages.h"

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
    c_.engine.setReplyHandler(Code::ReadLogoChunk, [this](uint8_t code) { onChunkRead(code); });
    c_.engine.setReplyHandler(Code::ReadLogoFlag, [this](uint8_t) { onFlagRead(); });
    c_.engine.setReplyHandler(Code::WriteLogoChunk, [this](uint8_t code) { onChunkWanted(code); });
    c_.engine.setReplyHandler(Code::WriteLogoFlag, [this](uint8_t) { onFlagReply(); });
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

void LogoRecord::BtnLogoReadClick() {
    c_.engine.clearTxFrame();
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    c_.w.page.setEnabled(false);
    c_.engine.setStatus(PleaseWaitText);
    requestChunk(0);
}

// A chunk reply names its chunk in its code.
void LogoRecord::requestChunk(int chunk) {
    const auto code = static_cast<uint8_t>(Code::ReadLogoChunk + chunk);
    c_.engine.SendCommand(code, 4, [code](std::span<const uint8_t> frame) {
        return frame.size() >= 2 && frame[1] == code ? ReplyFit::Record : ReplyFit::None;
    });
}

// The printer answers chunk n with the chunk it wants next, always a later one, and the last
// chunk with 0x50; a copy of the answer to chunk n - 1 names chunk n and is never taken.
ReplyMatch LogoRecord::nextChunkWanted(int chunk) {
    return [chunk](std::span<const uint8_t> frame) {
        if (frame.size() < 2) {
            return ReplyFit::None;
        }
        const uint8_t code = frame[1];
        if ((code & 0xF0) == Code::WriteLogoChunk && (code & 0x0F) > chunk) {
            return ReplyFit::Record;
        }
        return code == Code::WriteLogoFlag && chunk == LastChunk ? ReplyFit::CodeOnly
                                                                 : ReplyFit::None;
    };
}

void LogoRecord::onChunkRead(uint8_t code) {
    TransactionEngine& e = c_.engine;
    const int chunk = code & 0x0F;
    e.AcceptReply();
    e.setProgress(chunk + 1);
    if (c_.service.InServiceMode && c_.w.BtnLogoRead.enabled()) {
        c_.w.BtnLogoWrite.setEnabled(true);
    }

    LogoChunk dots{};
    for (int i = 0; i < ChunkBytes; ++i) {
        dots[static_cast<size_t>(i)] = e.RxBuffer.payload(i);
    }
    LogoBitmap logo = c_.w.imgGraphLogo.dots();
    logo.setChunk(chunk, dots);
    c_.w.imgGraphLogo.setDots(logo);
    e.clearRxBuffer();

    if (chunk < LastChunk) {
        e.setStatus(PleaseWaitText);
        c_.w.page.setEnabled(false);
        clearBuffers();
        requestChunk(chunk + 1);
    } else {
        c_.w.page.setEnabled(false);
        clearBuffers();
        e.SendCommand(Code::ReadLogoFlag, 4);
    }
}

void LogoRecord::onFlagRead() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    // Only 0xCC means printed; chbLogoClick follows the change of the box.
    c_.w.chbLogo.setChecked(e.RxBuffer.payload(0) == FlagPrinted);
    e.clearRxBuffer();
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    e.endTransfer(TransferOutcome::Succeeded);
}

void LogoRecord::BtnLogoWriteClick() {
    c_.engine.clearTxFrame();
    if (!c_.service.InServiceMode) {
        return;
    }
    c_.engine.LogoFlagSent = false;
    writeRunning_ = true;
    c_.w.page.setEnabled(false);
    c_.engine.setStatus(WritingText);
    sendChunk(0);
    c_.engine.setProgress(1);
}

void LogoRecord::sendChunk(int chunk) {
    TransactionEngine& e = c_.engine;
    // The pixels are read now, so the chunk carries the picture as it is at this moment.
    const LogoChunk dots = c_.w.imgGraphLogo.dots().chunk(chunk);
    e.clearTxFrame();
    e.TxFrame[0] = FrameStart;
    e.TxFrame[1] = static_cast<uint8_t>(Code::WriteLogoChunk + chunk);
    e.TxFrame[2] = static_cast<uint8_t>(ChunkBytes - 1);
    std::copy(dots.begin(), dots.end(), e.TxFrame.begin() + 3);
    e.TxFrame[ChunkFrameLength - 1] = FrameEnd;
    e.sendBuiltFrame(ChunkFrameLength, nextChunkWanted(chunk));
}

void LogoRecord::onChunkWanted(uint8_t code) {
    TransactionEngine& e = c_.engine;
    // The printer names the chunk it wants next.
    const int chunk = code & 0x0F;
    const int progress = c_.w.PBar.position();
    e.AcceptReply();
    e.setProgress(progress);
    e.setStatus(WritingText);
    clearBuffers();
    c_.w.page.setEnabled(false);
    sendChunk(chunk);
    if (chunk < LastChunk) {
        e.setProgress(chunk + 1);
    }
}

void LogoRecord::acceptFlagReply() {
    TransactionEngine& e = c_.engine;
    c_.w.page.setEnabled(true);
    e.AwaitingReply = false;
    e.replyTimer().disable();
    e.RxCount = 0;
}

void LogoRecord::onFlagReply() {
    TransactionEngine& e = c_.engine;
    if (!writeRunning_) {
        return;
    }
    if (!e.LogoFlagSent) {
        // The printer has taken every chunk: now the print flag.
        e.LogoFlagSent = true;
        acceptFlagReply();
        clearBuffers();
        c_.w.page.setEnabled(false);
        e.TxFrame[3] = c_.w.chbLogo.checked() ? FlagPrinted : FlagNotPrinted;
        e.SendCommand(Code::WriteLogoFlag, 5);
    } else {
        acceptFlagReply();
        e.LogoFlagSent = false;
        writeRunning_ = false;
        e.RetryCount = 0;
        e.setProgress(0);
        clearBuffers();
        e.setStatus(WriteDoneText);
        e.endTransfer(TransferOutcome::Succeeded);
    }
}

}  // namespace tarvik
