#pragma once

#include <QByteArray>

#include <QString>
#include <cstdint>
#include <optional>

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

    explicit TaxRates(RecordContext& context);

    void btnTGReadClick();
    void btnTGWriteClick();

    // A rate in hundredths of a percent as the rate cell shows it.
    static QString rateText(uint16_t hundredths, QChar decimalSeparator);
    // The wire value of a rate cell: EmptyRate for a text that is no number, nothing for a
    // number outside 0.00 to 99.99.
    static std::optional<uint16_t> rateValue(const QString& text, QChar decimalSeparator);

  private:
    void onReadReply();
    void onWriteReply();
    void verify();
    void sendReadRequest(TransactionEngine& e);

    RecordContext& c_;
    // While a write is read back: the record that was sent.
    bool verifying_ = false;
    QByteArray sent_;
};

}  // namespace tarvik
