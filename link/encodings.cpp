#include "link/encodings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/cp1251.h"

namespace tarvik {

const std::array<QString, 9>& TaxLetters() {
    static const std::array<QString, 9> letters{
        QString(QChar(0x0410)), QString(QChar(0x0413)), QString(QChar(0x0414)),
        QString(QChar(0x0402)), QString(QChar(0x0415)), QString(QChar(0x0416)),
        QString(QChar(0x0418)), QString(QChar(0x0408)), QString(QChar(0x041A))};
    return letters;
}

int bcdValue(uint8_t b) {
    return ((b >> 4) % 16) * 10 + (b % 16);
}

uint8_t toBcd(int value) {
    return static_cast<uint8_t>(((value / 10) % 10) * 16 + value % 10);
}

uint16_t bytes2int(const ReceiveBuffer& rx, int a) {
    return static_cast<uint16_t>(rx[a + 1] | (rx[a + 2] << 8));
}

uint32_t bytes2long(const ReceiveBuffer& rx, int a) {
    return static_cast<uint32_t>(rx[a + 1]) | (static_cast<uint32_t>(rx[a + 2]) << 8) |
           (static_cast<uint32_t>(rx[a + 3]) << 16) | (static_cast<uint32_t>(rx[a + 4]) << 24);
}

uint64_t bytes2ttl(const ReceiveBuffer& rx, int a) {
    return static_cast<uint64_t>(bytes2long(rx, a + 1)) * 100 + rx[a + 1];
}

QString bytes2date(const ReceiveBuffer& rx, int a) {
    return QStringLiteral("%1.%2.%3").arg(rx[a + 1]).arg(rx[a + 2]).arg(rx[a + 3]);
}

QString bytes2time(const ReceiveBuffer& rx, int a) {
    return QStringLiteral("%1:%2").arg(rx[a + 2]).arg(rx[a + 1]);
}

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
    return date.isValid() ? date : QDate(2004, 1, 1);
}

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

QString FloatToStr(double value, QChar decimalSeparator) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    // %g at 15 significant digits drops trailing zeros: the general form, e.g. 20, 12.5, 0.07.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

std::optional<double> StrToFloat(const QString& text, QChar decimalSeparator) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    QByteArray plain;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        plain.append(static_cast<char>(t[i].unicode()));
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
        plain.append(static_cast<char>(t[i].unicode()));
        ++i;
        ++mantissaDigits;
    }
    if (i < n && t[i] == decimalSeparator) {
        plain.append('.');
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
            plain.append(static_cast<char>(t[i].unicode()));
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plain.append('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            plain.append(static_cast<char>(t[i].unicode()));
            ++i;
        }
        int exponentDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 0x80) {
            plain.append(static_cast<char>(t[i].unicode()));
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    const double value = std::strtod(plain.constData(), nullptr);
    if (!std::isfinite(value)) {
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
        if (value > (INT32_MAX - (c - u'0')) / 10) {
            return std::nullopt;  // outside the platform's integer range
        }
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

QString AmountText(uint64_t hundredths, QChar decimalSeparator) {
    QString text = FloatToStr(static_cast<double>(hundredths) / 100.0, decimalSeparator);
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
    return 2;
}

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
            if (nibble < 10) {
                text.append(QChar(u'0' + nibble));
            }
        }
    }
    return text;
}

}  // namespace tarvik
