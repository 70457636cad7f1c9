#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "records/held_fields.h"
#include "records/record_context.h"

namespace tarvik {

// The eight conductors and the administrator (number 9): names and numeric passwords, read
// into `edtOp1..9` / `edtOpass1..9` and written back, one conductor per exchange (codes 0x90
// and 0x95).
class Conductors {
  public:
    static constexpr int ConductorCount = 9;
    static constexpr int NameBytes = 33;
    // The record's fields: the number at offset 0, the name, the password's digit block.
    static constexpr int NameOffset = 1;
    static constexpr int PasswordOffset = 34;
    static constexpr int RecordBytes = 38;

    explicit Conductors(RecordContext& context);

    void btnOReadClick();
    void btnOWriteClick();

    // A password may be written: empty (an unused slot, sent as the empty digit block FF FF FF
    // FF), or 4 to 8 characters, each a digit 0 to 9.
    static bool passwordValid(const QString& password);

    // The record of conductor `number` (offsets 0 to 37) as the last read brought it; empty
    // before any.
    const QByteArray& heldRecord(int number) const { return held_.read(number); }
    // Fields the writes of conductor `number` send as given instead of from its edits: what a
    // printer held that the edits cannot carry (a restore's byte for byte copy).
    void holdOnWrite(int number, HeldFields fields) { held_.setOnWrite(number, std::move(fields)); }

  private:
    void onReadReply();
    void onReadBackReply();
    void onEnded();
    void onWriteReply();
    void sendReadRequest(int number);
    void sendWriteRequest(int number);
    // Builds the write request of conductor `number` in TxFrame; false when its password
    // breaks the rule (nothing is then to be sent).
    bool buildWriteRequest(int number);

    RecordContext& c_;
    bool reading_ = false;
    int conductorsRead_ = 0;
    // While a write is read back.
    bool verifying_ = false;
    // What the running write was asked to put in the printer, taken at the click: each
    // conductor's record (offsets 0 to 37), nothing for one whose password breaks the rule.
    // Every request is built from it and the read-back compared with it.
    std::array<std::optional<QByteArray>, ConductorCount + 1> asked_{};
    // The conductors whose read-back differs.
    QList<int> differing_;
    // Each conductor's record as last read, and the fields its write sends as held.
    HeldEntries held_{ConductorCount};
};

}  // namespace tarvik
