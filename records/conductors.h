#pragma once

#include <QString>
#include <cstdint>

#include "records/record_context.h"

namespace tarvik {

// The eight conductors and the administrator (number 9): names and numeric passwords, read
// into `edtOp1..9` / `edtOpass1..9` and written back, one conductor per exchange (codes 0x90
// and 0x95).
class Conductors {
  public:
    static constexpr int ConductorCount = 9;
    static constexpr int NameBytes = 33;

    explicit Conductors(RecordContext& context);

    void btnOReadClick();
    void btnOWriteClick();

    // A password may be written: 4 to 8 characters, each a digit 0 to 9.
    static bool passwordValid(const QString& password);

  private:
    void onReadReply();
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
};

}  // namespace tarvik
