#pragma once

#include <QByteArray>

#include <QString>
#include <cstdint>
#include <optional>

#include "records/held_fields.h"
#include "records/record_context.h"

namespace tarvik {

// The tax-rate record: nine rates with a date, a time, two flags and a short text, read into
// the controls of `GBTaxGroups` and written back from them (codes 0x70 and 0x75).
class TaxRates {
  public:
    static constexpr int RateCount = 9;
    // A rate with no value.
    static constexpr uint16_t EmptyRate = 0xFFFF;
    static constexpr int TextBytes = 11;
    // The record's fields besides the rates (two bytes each from offset 0).
    static constexpr int RecordBytes = 46;
    static constexpr int DateOffset = 27;  // day, month, year - 2000
    static constexpr int TimeOffset = 31;  // hours, minutes
    static constexpr int PrintOffset = 33;
    static constexpr int TextOffset = 34;
    static constexpr int SecondFlagOffset = 45;

    explicit TaxRates(RecordContext& context);

    void btnTGReadClick();
    void btnTGWriteClick();

    // A rate in hundredths of a percent as the rate cell shows it.
    static QString rateText(uint16_t hundredths, QChar decimalSeparator);
    // The wire value of a rate cell: EmptyRate for a text that is no number, nothing for a
    // number outside 0.00 to 99.99.
    static std::optional<uint16_t> rateValue(const QString& text, QChar decimalSeparator);

    // The 46 record bytes of the last whole read reply (empty before any): what the printer
    // holds, the fields without a valid value (a date with day 0xFF) included.
    const QByteArray& heldRecord() const { return held_; }
    // Fields the writes send as given instead of from the controls: what a printer held that
    // the controls cannot carry (a restore's byte for byte copy).
    void holdOnWrite(HeldFields fields) { heldOnWrite_ = std::move(fields); }

  private:
    void onReadReply();
    void onWriteReply();
    void verify();
    void sendReadRequest(TransactionEngine& e);

    RecordContext& c_;
    // While a write is read back: the record that was sent.
    bool verifying_ = false;
    QByteArray sent_;
    QByteArray held_;
    HeldFields heldOnWrite_;
};

}  // namespace tarvik
