#pragma once

#include <cstdint>

#include "records/logo_dots.h"
#include "records/record_context.h"

namespace tarvik {

// The logo and its print flag: opening a picture file, reading the sixteen chunks and the flag
// from the printer, and the printer-led write of both.
class LogoRecord {
  public:
    explicit LogoRecord(RecordContext& context);
    LogoRecord(const LogoRecord&) = delete;
    LogoRecord& operator=(const LogoRecord&) = delete;

    void BtnLogoOpenClick();
    void BtnLogoReadClick();
    void BtnLogoWriteClick();
    // Runs on every change of chbLogo, by the user or by a flag reply.
    void chbLogoClick();

    static constexpr uint8_t FlagPrinted = 0xCC;
    static constexpr uint8_t FlagNotPrinted = 0x33;

  private:
    void onChunkRead(uint8_t code);
    void onFlagRead();
    void onChunkWanted(uint8_t code);
    void onFlagReply();
    // Builds the whole 260-byte frame of chunk n from the picture and sends it.
    void sendChunk(int chunk);
    void requestChunk(int chunk);
    static ReplyMatch nextChunkWanted(int chunk);
    // The flag replies end an exchange without touching the progress bar or the lamps.
    void acceptFlagReply();
    void clearBuffers();

    RecordContext& c_;
    // A logo write runs from its button to the printer's second 0x50 reply. Flag replies outside
    // it (duplicates of an answer already handled) are ignored, so they never start another
    // flag write.
    bool writeRunning_ = false;
};

}  // namespace tarvik
