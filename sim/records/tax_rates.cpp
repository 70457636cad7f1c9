/*
 * Serves and stores one 46-byte record as raw bytes, with setters that patch single fields at
 * fixed offsets. A read returns the whole record and an accepted write replaces it whole, so bytes
 * that no setter touches come back as they were written. The setters index the record without a
 * check, so its size has to stay at 46.
 */
#include "sim/records/tax_rates.h"

#include <algorithm>

#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kRead = 0x70;
constexpr std::uint8_t kWrite = 0x75;

constexpr std::size_t kDay = 27;
constexpr std::size_t kHour = 31;
constexpr std::size_t kPrint = 33;
constexpr std::size_t kText = 34;
constexpr std::size_t kTextSize = 11;
constexpr std::size_t kSecondFlag = 45;

}  // namespace

TaxRatesRecord::TaxRatesRecord() : record_(kSize, 0) {
    // Zero would read as a real rate of 0 %, so unused rates need the empty mark.
    for (unsigned i = 0; i < kRates; ++i) {
        setRate(i, kEmptyRate);
    }
}

void TaxRatesRecord::setRate(unsigned index, std::uint16_t hundredths) {
    writeLe16(record_, 2 * index, hundredths);
}

void TaxRatesRecord::setDate(unsigned day, unsigned month, unsigned year, unsigned hour,
                             unsigned minute) {
    record_[kDay] = static_cast<std::uint8_t>(day);
    record_[kDay + 1] = static_cast<std::uint8_t>(month);
    // One byte holds the years 2000 to 2255; 2026 is stored as 26.
    record_[kDay + 2] = static_cast<std::uint8_t>(year - 2000);
    record_[kHour] = static_cast<std::uint8_t>(hour);
    record_[kHour + 1] = static_cast<std::uint8_t>(minute);
}

void TaxRatesRecord::setFlags(bool print, bool second) {
    record_[kPrint] = print ? 1 : 0;
    record_[kSecondFlag] = second ? 1 : 0;
}

void TaxRatesRecord::setText(ByteView text) {
    // Clearing first keeps the tail of a longer old text from showing behind a shorter new one.
    std::fill_n(record_.begin() + kText, kTextSize, 0);
    std::copy_n(text.begin(), std::min(text.size(), kTextSize), record_.begin() + kText);
}

bool TaxRatesRecord::answers(std::uint8_t code) const {
    return code == kRead || code == kWrite;
}

bool TaxRatesRecord::blockedWhilePending(std::uint8_t code) const {
    return code == kWrite;
}

Reply TaxRatesRecord::handle(const Request& request) {
    if (request.code == kRead) {
        return Reply::frame(makeFrame(kRead, record_));
    }
    // A rate above 99.99 % that is not the empty mark cannot be right.
    for (unsigned i = 0; i < kRates; ++i) {
        const std::uint16_t rate = readLe16(request.payload, 2 * i);
        // 9999 passes, 10000 is refused and 0xFFFF passes. The record is stored only after all
        // nine have passed, so a refused write leaves the old one whole.
        if (rate > 9999 && rate != kEmptyRate) {
            return Reply::tryAgain();
        }
    }
    record_ = request.payload;
    return Reply::frame(makeFrame(kWrite, {}));
}

void TaxRatesRecord::save(StateWriter& out) const {
    out.put(key(), record_);
}

bool TaxRatesRecord::load(const StateEntry& entry) {
    if (entry.key != key() || entry.index || entry.data.size() != kSize) {
        return false;
    }
    record_ = entry.data;
    return true;
}

}  // namespace tarvik::sim
