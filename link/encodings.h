#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <optional>

#include "link/rx_buffer.h"

namespace tarvik {

// The nine tax letters (Cyrillic capitals) as Windows-1251 bytes; the index names a rate on the
// wire.
inline constexpr std::array<uint8_t, 9> TaxLetterBytes{0xC0, 0xC3, 0xC4, 0x80, 0xC5,
                                                       0xC6, 0xC8, 0xA3, 0xCA};
// The same letters as text: А Г Д Ђ Е Ж И Ј К.
const std::array<QString, 9>& TaxLetters();

// Days per month, index 1 to 12; February always has 29.
inline constexpr std::array<int, 13> MonthDays{0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Value of a BCD byte, the halves not checked to be digits (0x1A reads as 20).
int bcdValue(uint8_t b);
// A number 0 to 99 as a BCD byte.
uint8_t toBcd(int value);

// Readers of the receive buffer; `a` is the payload offset + 3.
uint16_t bytes2int(const ReceiveBuffer& rx, int a);
uint32_t bytes2long(const ReceiveBuffer& rx, int a);
// An amount in hundredths. Computed in 64 bits, so a field whose value passes 32 bits still
// shows its true amount instead of a wrapped one.
uint64_t bytes2ttl(const ReceiveBuffer& rx, int a);
QString bytes2date(const ReceiveBuffer& rx, int a);
QString bytes2time(const ReceiveBuffer& rx, int a);

QDate DecodeBcdDate(uint8_t day, uint8_t month, uint8_t year);
QTime DecodeBcdTime(uint8_t hour, uint8_t minute, uint8_t second);

// General number formatting: shortest form, up to 15 significant digits, the given mark.
QString FloatToStr(double value, QChar decimalSeparator);
// Number parsing as the platform does it: blanks around, a sign, digits with the regional
// mark, an optional exponent. Nothing when the text is not a number.
std::optional<double> StrToFloat(const QString& text, QChar decimalSeparator);
// Whole-number parsing (optional sign, decimal digits, blanks around).
std::optional<long long> StrToInt(const QString& text);

// FloatToStr(hundredths / 100.0): written from the whole number where that is exact.
QString HundredthsText(uint64_t hundredths, QChar decimalSeparator);
QString AmountText(uint64_t hundredths, QChar decimalSeparator);
int TaxLetterIndex(const QString& text);

using DigitBlock = std::array<uint8_t, 4>;
DigitBlock DigitsToBlock(const QString& text);
QString BcdToDigits(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

}  // namespace tarvik
