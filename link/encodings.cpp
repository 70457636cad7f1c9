/*
 * Converts between the device's bytes and the values and texts of the window: BCD, little-endian
 * numbers, dates, tax letters, amounts and digit blocks. The bytes2 readers take an offset a and
 * start at the byte after it. Out-of-range BCD dates and times fall back to defaults, while number
 * text that cannot be parsed gives nullopt. Decimal text takes its separator as an argument and
 * does not depend on the process locale.
 */
#include "link/encodings.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "link/cp1251.h"

namespace tarvik {

// The order matters: a letter's position is the index TaxLetterIndex returns and the row order of
// the tax table. The letters are Cyrillic, so a Latin A does not equal the first one.
const std::array<QString, 9>& TaxLetters() {
    static const std::array<QString, 9> letters{
        QString(QChar(0x0410)), QString(QChar(0x0413)), QString(QChar(0x0414)),
        QString(QChar(0x0402)), QString(QChar(0x0415)), QString(QChar(0x0416)),
        QString(QChar(0x0418)), QString(QChar(0x0408)), QString(QChar(0x041A))};
    return letters;
}

// Nibbles above 9 are not refused: 0x59 gives 59, but 0xFF gives 165, so callers check the range
// themselves.
int bcdValue(uint8_t b) {
    return ((b >> 4) % 16) * 10 + (b % 16);
}

// Keeps the last two decimal digits: 59 becomes 0x59 and 123 becomes 0x23. The value must not be
// negative.
uint8_t toBcd(int value) {
    return static_cast<uint8_t>(((value / 10) % 10) * 16 + value % 10);
}

// Low byte first: 0x34 then 0x12 gives 0x1234.
uint16_t bytes2int(const ReceiveBuffer& rx, int a) {
    return static_cast<uint16_t>(rx[a + 1] | (rx[a + 2] << 8));
}

uint32_t bytes2long(const ReceiveBuffer& rx, int a) {
    // Each byte is widened to unsigned before its shift; as a signed int, a top byte of 0x80 or
    // more would reach the sign bit.
    return static_cast<uint32_t>(rx[a + 1]) | (static_cast<uint32_t>(rx[a + 2]) << 8) |
           (static_cast<uint32_t>(rx[a + 3]) << 16) | (static_cast<uint32_t>(rx[a + 4]) << 24);
}

uint64_t bytes2ttl(const ReceiveBuffer& rx, int a) {
    // The first byte holds the hundredths and the next four the whole amount: 50 followed by 12,
    // 0, 0, 0 gives 1250. The product is 64-bit because a large whole amount times 100 does not
    // fit 32 bits.
    return static_cast<uint64_t>(bytes2long(rx, a + 1)) * 100 + rx[a + 1];
}

QString bytes2date(const ReceiveBuffer& rx, int a) {
    // These bytes are plain binary, not BCD, and are not padded: 5, 3, 26 reads 5.3.26.
    return QStringLiteral("%1.%2.%3").arg(rx[a + 1]).arg(rx[a + 2]).arg(rx[a + 3]);
}

QString bytes2time(const ReceiveBuffer& rx, int a) {
    // The minute comes before the hour in the buffer: 5 then 9 reads 9:5.
    return QStringLiteral("%1:%2").arg(rx[a + 2]).arg(rx[a + 1]);
}

// Each bad part is replaced by itself: day 0x15, month 0x13, year 0x00 becomes 15 January 2004.
// The month is settled before the day because it indexes MonthDays.
QDate DecodeBcdDate(uint8_t day, uint8_t month, uint8_t year) {
    int y = bcdValue(year);
    if (y == 0 || y > 99) {
        y = 4;
    }
    int m = bcdValue(month);
    if (m == 0 || m > 12) {
        m = 1;
    }
    int d = bcdValue(day);
    if (d == 0 || d > MonthDays[static_cast<size_t>(m)]) {
        d = 1;
    }
    const QDate date(2000 + y, m, d);
    // Catches a day the month table lets through but that year does not have.
    return date.isValid() ? date : QDate(2004, 1, 1);
}

// A part out of range becomes zero without touching the others: 0x24, 0x59, 0x60 gives 00:59:00.
QTime DecodeBcdTime(uint8_t hour, uint8_t minute, uint8_t second) {
    int h = bcdValue(hour);
    int m = bcdValue(minute);
    int s = bcdValue(second);
    if (h > 23) {
        h = 0;
    }
    if (m > 59) {
        m = 0;
    }
    if (s > 59) {
        s = 0;
    }
    return QTime(h, m, s, 0);
}

namespace {

// The decimal order of a number written as [-]digits[.digits][e[+-]digits]: positive for a
// magnitude of 1 and more, zero or negative below 1. Only its sign is used.
long long decimalOrder(std::string_view plain) {
    if (!plain.empty() && plain.front() == '-') {
        plain.remove_prefix(1);
    }
    // A failed find returns the largest size value, so the minimum turns "no exponent" into the
    // end of the text.
    const std::size_t e = std::min(plain.find('e'), plain.size());
    const std::string_view mantissa = plain.substr(0, e);
    const std::size_t mark = std::min(mantissa.find('.'), mantissa.size());
    const std::string_view whole = mantissa.substr(0, mark);
    const std::size_t firstWhole = whole.find_first_not_of('0');
    long long order = 0;
    if (firstWhole != std::string_view::npos) {
        // Leading zeros do not count: 00120 has order 3.
        order = static_cast<long long>(whole.size() - firstWhole);
    } else if (mark < mantissa.size()) {
        const std::string_view fraction = mantissa.substr(mark + 1);
        // Counts the zeros after the point: 0.5 has order 0 and 0.007 has order -2.
        order = -static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    if (e < plain.size()) {
        std::string_view exponent = plain.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        for (const char c : exponent) {
            value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);  // saturates
        }
        order += negative ? -value : value;
    }
    return order;
}

}  // namespace

QString FloatToStr(double value, QChar decimalSeparator) {
    // Also catches negative zero, which would otherwise be written with a minus sign.
    if (value == 0) {
        return QStringLiteral("0");
    }
    // The general form at 15 significant digits drops trailing zeros: 20, 12.5, 0.07, 1e+15.
    // std::to_chars always writes a point, whatever locale the process runs under.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

// Accepts an optional sign, digits with an optional separator and an optional exponent, with
// blanks around them. With a comma as separator, 12,5 gives 12.5, while 12.5 is refused because
// the point is left unread.
std::optional<double> StrToFloat(const QString& text, QChar decimalSeparator) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    // The number rewritten with a point for std::from_chars, which ignores the C locale.
    std::string plain;
    const auto takeDigits = [&] {
        int count = 0;
        for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i, ++count) {
            plain += static_cast<char>(t[i].unicode());
        }
        return count;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        // A plus is dropped, since std::from_chars does not accept one in front of the number.
        if (t[i] == u'-') {
            plain += '-';
        }
        ++i;
    }
    int mantissaDigits = takeDigits();
    if (i < n && t[i] == decimalSeparator) {
        plain += '.';
        ++i;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            plain += static_cast<char>(t[i].unicode());
            ++i;
        }
        if (takeDigits() == 0) {
            return std::nullopt;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    double value = 0;
    const char* const end = plain.data() + plain.size();
    const auto result = std::from_chars(plain.data(), end, value, std::chars_format::general);
    // The same error code stands for too large and too small, so the order decides: 1e-400 has
    // order -399 and becomes zero, 1e400 has order 401 and is refused.
    if (result.ec == std::errc::result_out_of_range && decimalOrder(plain) <= 0) {
        return plain.front() == '-' ? -0.0 : 0.0;  // too small for a double: zero
    }
    if (result.ec != std::errc{} || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> StrToInt(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    if (i == t.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // Checked before multiplying: after 214748364 a digit 7 still fits, but an 8 is refused.
        if (value > (INT32_MAX - (c - u'0')) / 10) {
            return std::nullopt;  // outside the platform's integer range
        }
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

namespace {

// Below 10^13 hundredths the value has at most 13 digits, which the general form at 15
// significant digits shows exactly, without an exponent: the same text from the digits.
constexpr uint64_t ExactBelow = 10'000'000'000'000ULL;

// The whole part, the mark and the cents of an exact amount, in one go: two cents always, or
// as the general form writes them (none for whole amounts, no trailing zero).
QString digitsText(uint64_t hundredths, QChar decimalSeparator, bool allCents) {
    // Callers stay below ExactBelow, so at most 11 whole digits, the mark and two cents are
    // written. With a comma, 1250 gives 12,5 or, with allCents, 12,50; 1205 gives 12,05 either
    // way.
    char16_t text[24];
    char whole[20];
    const char* end = std::to_chars(whole, whole + sizeof whole, hundredths / 100).ptr;
    qsizetype n = 0;
    for (const char* d = whole; d != end; ++d) {
        text[n++] = static_cast<char16_t>(*d);
    }
    const auto cents = static_cast<int>(hundredths % 100);
    if (allCents || cents != 0) {
        text[n++] = decimalSeparator.unicode();
        text[n++] = static_cast<char16_t>(u'0' + cents / 10);
        if (allCents || cents % 10 != 0) {
            text[n++] = static_cast<char16_t>(u'0' + cents % 10);
        }
    }
    return QString(reinterpret_cast<const QChar*>(text), n);
}

}  // namespace

QString HundredthsText(uint64_t hundredths, QChar decimalSeparator) {
    if (hundredths >= ExactBelow) {
        return FloatToStr(static_cast<double>(hundredths) / 100.0, decimalSeparator);
    }
    return digitsText(hundredths, decimalSeparator, false);
}

QString AmountText(uint64_t hundredths, QChar decimalSeparator) {
    if (hundredths < ExactBelow) {
        // Both cents are forced only for whole amounts: 1200 gives 12,00, while 1250 stays 12,5.
        return digitsText(hundredths, decimalSeparator, hundredths % 100 == 0);
    }
    QString text = HundredthsText(hundredths, decimalSeparator);
    if (hundredths % 100 == 0) {
        text += decimalSeparator;
        text += QStringLiteral("00");
    }
    return text;
}

int TaxLetterIndex(const QString& text) {
    const auto& letters = TaxLetters();
    for (size_t i = 0; i < letters.size(); ++i) {
        if (text == letters[i]) {
            return static_cast<int>(i);
        }
    }
    // Text matching no letter, including empty text or a Latin look-alike, counts as the third
    // letter.
    return 2;
}

// Packs up to eight characters, two to a byte from the left, and fills the rest with 0xF: 12345
// becomes 0x12 0x34 0x5F 0xFF.
DigitBlock DigitsToBlock(const QString& text) {
    std::array<uint8_t, 8> nibbles;
    nibbles.fill(0x0F);
    // The low four bits of each character's Windows-1251 byte, as the device stores text.
    const QByteArray bytes = toCp1251(text.left(8));
    for (qsizetype i = 0; i < bytes.size() && i < 8; ++i) {
        nibbles[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i] & 0x0F);
    }
    DigitBlock block{};
    for (size_t b = 0; b < 4; ++b) {
        block[b] = static_cast<uint8_t>(nibbles[2 * b] * 16 + nibbles[2 * b + 1]);
    }
    return block;
}

QString BcdToDigits(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    QString text;
    for (const uint8_t b : {b0, b1, b2, b3}) {
        for (const int nibble : {b >> 4, b & 0x0F}) {
            // Skips the 0xF filling, so the block 0x12 0x34 0x5F 0xFF reads back as 12345; leading
            // zeros are kept.
            if (nibble < 10) {
                text.append(QChar(u'0' + nibble));
            }
        }
    }
    return text;
}

}  // namespace tarvik
