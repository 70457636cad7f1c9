#pragma once

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>

#include "records/held_fields.h"
#include "records/record_context.h"

namespace tarvik {

// The twenty company lines printed above or below each ticket, read into the grid `names` and
// written back from it, one line per exchange (codes 0x30 and 0x35).
class CompanyLines {
  public:
    static constexpr int LineCount = 20;
    // Room for the text of one line in the write request.
    static constexpr int MaxTextBytes = 32;

    explicit CompanyLines(RecordContext& context);

    void btnCompanyReadClick();
    void btnCompanyWriteClick();

    // The line whose request goes out next: 1 to 20 while a transfer runs, 21 once it is done,
    // 0 before any transfer.
    uint8_t CompanyLineNo = 0;

    // The record of line `line` as the last read brought it (offsets 0 to 36: the text at 1 to
    // 33, the centred, bold and footer bytes at 34 to 36); empty before any.
    static constexpr int HeldRecordBytes = 37;
    const QByteArray& heldRecord(int line) const { return held_.read(line); }
    // Fields the writes of line `line` send as given instead of from its grid row: what a
    // printer held that the grid cannot carry (a restore's byte for byte copy).
    void holdOnWrite(int line, HeldFields fields) { held_.setOnWrite(line, std::move(fields)); }

  private:
    enum class Mode { None, Reading, Writing, Verifying };

    void onReadReply();
    void onWriteReply();
    void onEnded(TransferOutcome outcome);
    void sendReadRequest();
    void sendWriteRequest();
    void fillRow(int row);
    void compareRow(int line);
    bool askedAgainAfter(const ReceiveBuffer& rx);
    void finishVerifying();
    bool readAllowed() const;

    RecordContext& c_;
    Mode mode_ = Mode::None;
    // Lines read in the running read; the write opens only once all twenty have come.
    int linesRead_ = 0;
    // What the running write was asked to put in each line, taken from the grid at the click
    // (offsets 1 to 36 of its record): every request is built from it and the read-back compared
    // with it. And the lines whose read-back differs.
    std::array<QByteArray, 21> asked_{};
    QList<int> differing_;
    // The replies taken in the running read or read-back, and whether the line in flight is asked
    // again after one that repeated an earlier reply.
    QList<QByteArray> replies_;
    bool askingAgain_ = false;
    // Each line's record as last read, and the fields its write sends as held.
    HeldEntries held_{LineCount};
};

}  // namespace tarvik
