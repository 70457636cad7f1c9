#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::cli {

// The keys of each object of the profile, in the order the file holds them.
using KeyList = std::span<const char* const>;
inline constexpr const char* TopKeys[] = {"format", "version",  "company",   "logo",
                                          "tax",    "articles", "conductors"};
inline constexpr const char* CompanyKeys[] = {"line", "text", "centred", "bold", "footer", "print"};
inline constexpr const char* LogoKeys[] = {"print", "dots"};
inline constexpr const char* TaxKeys[] = {"rates", "print", "text", "ej", "date", "time"};
inline constexpr const char* ArticleKeys[] = {"number", "name", "price", "tax"};
inline constexpr const char* ConductorKeys[] = {"number", "name", "password"};

// The longest texts the printer holds: a company line and a conductor's name are read up to 33
// bytes, although a company line's write carries 32.
inline constexpr int CompanyTextBytes = 33;
inline constexpr int ConductorNameBytes = 33;
inline constexpr int PasswordDigits = 8;

// Hundredths as a decimal text with a point and two decimals: 12050 gives "120.50".
QString pointText(uint64_t hundredths);
// A decimal text with a point: "120", "120.5", "120.50" and "120.500" are all 12050; a text with
// a non-zero digit past the hundredths, a sign, blanks or an exponent is none.
std::optional<uint64_t> pointHundredths(const QString& text);
// The text's first control character (U+0000 to U+001F, U+007F to U+009F), if any.
std::optional<QChar> firstControl(const QString& text);
// A scalar as JSON text: "a\"b" with its quotes, 12, true, null; a held-bytes value as
// { "bytes": "ff0107" }.
QString jsonText(const QJsonValue& value);

// A field the printer holds in bytes that make no value its write gives back byte for byte (a
// date with day 0xFF): the object { "bytes": "<hex>" }, lower-case hex.
QJsonValue heldBytesValue(const QByteArray& bytes);
bool isHeldBytes(const QJsonValue& value);
// The bytes of such a value; nothing for any other value or for hex that is not whole bytes.
std::optional<QByteArray> heldBytesOf(const QJsonValue& value);

}  // namespace tarvik::cli
