#include "cli/profile_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>

namespace tarvik::cli {

QString pointText(uint64_t hundredths) {
    return QString::number(hundredths / 100) + QLatin1Char('.') +
           QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
}

std::optional<uint64_t> pointHundredths(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const qsizetype point = bytes.indexOf('.');
    const QByteArray whole = point < 0 ? bytes : bytes.left(point);
    QByteArray fraction = point < 0 ? QByteArray() : bytes.mid(point + 1);
    // Digits past the hundredths may only be zeros: the value is a whole count of hundredths.
    while (fraction.size() > 2 && fraction.endsWith('0')) {
        fraction.chop(1);
    }
    // ".5" fails on the empty whole part, "120." on the point at its end, and "120.005" on the
    // three digits the loop leaves.
    if (whole.isEmpty() || fraction.size() > 2 || (point >= 0 && bytes.size() == point + 1) ||
        text.size() != bytes.size()) {
        return std::nullopt;
    }
    // A single digit counts tenths: "5" becomes "50", so "120.5" gives 120 * 100 + 50 = 12050.
    fraction = fraction.leftJustified(2, '0');
    uint64_t units = 0;
    uint64_t cents = 0;
    const auto digits = [](const QByteArray& b, uint64_t& out) {
        // For an unsigned type from_chars takes neither sign nor blanks; the end check refuses
        // anything left after the digits.
        const auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), out);
        return ec == std::errc{} && end == b.data() + b.size();
    };
    if (!digits(whole, units) || !digits(fraction, cents) || units > 100'000'000'000ULL) {
        return std::nullopt;
    }
    return units * 100 + cents;
}

std::optional<QChar> firstControl(const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F)) {
            return ch;
        }
    }
    return std::nullopt;
}

QString jsonText(const QJsonValue& value) {
    if (isHeldBytes(value)) {
        return QStringLiteral("{ \"bytes\": %1 }")
            .arg(jsonText(value.toObject().value(QStringLiteral("bytes"))));
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

QJsonValue heldBytesValue(const QByteArray& bytes) {
    return QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(bytes.toHex())}};
}

bool isHeldBytes(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    return value.isObject() && object.size() == 1 && object.contains(QStringLiteral("bytes"));
}

std::optional<QByteArray> heldBytesOf(const QJsonValue& value) {
    const QJsonValue hex = value.toObject().value(QStringLiteral("bytes"));
    const QString text = hex.toString();
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    });
    if (!isHeldBytes(value) || !hex.isString() || !digits || text.size() % 2 != 0) {
        return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace tarvik::cli
