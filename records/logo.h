#pragma once

#include <QList>
#include <cstdint>
#include <optional>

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
    // A printer that asks for the same chunk more often than this stops the write.
    static constexpr int MostAsksPerChunk = 3;

    // During a logo write, whether the print flag has gone out.
    bool LogoFlagSent = false;

    // The flag byte as the last read brought it; nothing before any.
    std::optional<uint8_t> heldFlag() const { return heldFlag_; }

  private:
    enum class Mode { None, Reading, Writing, Verifying };

    void onChunkRead(uint8_t code);
    void onFlagRead();
    void onChunkWanted(uint8_t code);
    void onFlagReply();
    void onEnded(TransferOutcome outcome);
    // Builds the whole 260-byte frame of chunk n from the picture and sends it.
    void sendChunk(int chunk);
    void requestChunk(int chunk);
    void paintChunk(int chunk);
    void finishVerifying(bool flagHeld);
    void stopWrite(const QString& text);
    void clearBuffers();

    RecordContext& c_;
    Mode mode_ = Mode::None;
    int chunksRead_ = 0;
    // What the running write was asked to put in the printer, taken at the click: the picture
    // and the flag. Every chunk request is built from it and the read-back compared with it, so
    // a chunk the printer never asked for is compared with the picture, not with an older send.
    LogoBitmap asked_;
    uint8_t askedFlag_ = FlagNotPrinted;
    // The chunks whose read-back differs.
    QList<int> differing_;
    // The chunk the printer asked for last and how often in a row.
    int askedChunk_ = -1;
    int asks_ = 0;
    std::optional<uint8_t> heldFlag_;
};

}  // namespace tarvik
