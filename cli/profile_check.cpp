/*
 * Checks a JSON profile strictly before it may reach the form and reports the first fault as a
 * path and a message for the user. checkProfile tests the head of the profile and then runs one
 * function for each wanted part; all of them share one Checker. Its error text is the only state:
 * once set, it stays, and later checks cannot replace it. That lets the part functions run on
 * after a fault without testing every result. The setters in cli/profile.cpp rely on the row
 * counts, row lengths and ranges enforced here.
 */
#include "cli/profile_check.h"

#include <QDate>
#include <QJsonArray>
#include <QTime>
#include <algorithm>
#include <functional>

#include "cli/profile.h"
#include "cli/profile_values.h"
#include "link/cp1251.h"
#include "link/encodings.h"
#include "records/articles_transfer.h"
#include "records/company_lines.h"
#include "records/conductors.h"
#include "records/logo_dots.h"
#include "records/tax_rates.h"

namespace tarvik::cli {

namespace {

// The 32 is the row size that logo() and setLogo() use. setLogo() reads this many rows by index,
// so the count must match exactly.
constexpr int LogoRows = LogoDots::ChunkCount * LogoDots::ChunkBytes / 32;

// Keys at the top of the profile have no parent, so their path gets no leading point: "format",
// but "tax.rates".
QString member(const QString& where, const QString& key) {
    return where.isEmpty() ? key : where + QLatin1Char('.') + key;
}

// Takes the row number counted from 1, not the array index, so paths read like those of
// profileDifferences: "tax.rates[3]".
QString indexed(const QString& where, qsizetype row) {
    return QStringLiteral("%1[%2]").arg(where).arg(row);
}

// Collects the first fault; every check after it is a no-op.
class Checker {
  public:
    // An empty text means no fault so far. fail() always adds ": ", so a recorded fault can never
    // look like success.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    void fail(const QString& where, const QString& what) {
        if (ok()) {
            error_ = where + QStringLiteral(": ") + what;
        }
    }

    // The object names no key outside `keys`.
    bool known(const QJsonObject& object, const QString& where, KeyList keys) {
        // Stops at the first unknown key. Such a key is refused and not skipped, so a misspelt
        // name does not pass unnoticed.
        for (auto it = object.begin(); ok() && it != object.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const char* k) { return it.key() == QLatin1String(k); })) {
                fail(member(where, it.key()), QStringLiteral("nepoznat kljuc"));
            }
        }
        return ok();
    }

    // The object's keys are exactly `keys`.
    bool keys(const QJsonObject& object, const QString& where, KeyList keys) {
        // The result can be dropped because a fault stays in error_. Unknown keys are looked for
        // first, so a misspelt key is reported by the name the user wrote, not as a missing one.
        known(object, where, keys);
        for (const char* key : keys) {
            if (ok() && !object.contains(QLatin1String(key))) {
                fail(member(where, QLatin1String(key)), QStringLiteral("nedostaje"));
            }
        }
        return ok();
    }

    std::optional<QJsonObject> object(const QJsonValue& value, const QString& where, KeyList keys) {
        if (!value.isObject()) {
            fail(where, QStringLiteral("ocekuje se objekat { }"));
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        // `this->` is needed as the parameter hides the method of the same name. keys() answers
        // for the whole Checker, so after an earlier fault even a good object gives nothing.
        return this->keys(object, where, keys) ? std::optional(object) : std::nullopt;
    }

    std::optional<QJsonArray> rows(const QJsonValue& value, const QString& where, int count) {
        // The count must be exact, since the setters go through a fixed number of rows. Unlike
        // object(), this returns a good array even after an earlier fault, so the loops over it
        // test ok() as well.
        if (!value.isArray() || value.toArray().size() != count) {
            fail(where, QStringLiteral("ocekuje se niz od %1 zapisa").arg(count));
            return std::nullopt;
        }
        return value.toArray();
    }

    void flag(const QJsonObject& object, const char* key, const QString& where) {
        // A missing key gives an undefined value, which is no bool and fails here as well.
        if (!object.value(QLatin1String(key)).isBool()) {
            fail(member(where, QLatin1String(key)), QStringLiteral("ocekuje se true ili false"));
        }
    }

    // A value the printer holds as bytes, { "bytes": "<hex>" }, when the key holds an object:
    // `width` bytes, or for a text at most `width` of them and none zero. Whether it was one.
    bool heldBytes(const QJsonObject& object, const char* key, const QString& where, int width,
                   bool text = false) {
        return heldValue(object.value(QLatin1String(key)), member(where, QLatin1String(key)), width,
                         text);
    }
    // The result says that the value is an object, not that it is a good one. After true the
    // caller skips its check of the plain form, and a wrong object has already left its fault in
    // error_.
    bool heldValue(const QJsonValue& value, const QString& path, int width, bool text) {
        if (!value.isObject()) {
            return false;
        }
        const auto bytes = heldBytesOf(value);
        if (!bytes) {
            // A text may be shorter than the field, while any other value must fill it: with width
            // 2, one byte is too few for a rate but fine for a text.
            fail(path, QStringLiteral("ocekuje se { \"bytes\": heksadecimalne cifre }"));
        } else if (text && (bytes->size() > width || bytes->contains('\0'))) {
            fail(path,
                 QStringLiteral("broj bajtova mora biti najvise %1, bez bajta 00").arg(width));
        } else if (!text && bytes->size() != width) {
            fail(path, QStringLiteral("broj bajtova mora biti %1").arg(width));
        }
        return true;
    }

    // The row's number: rows stand in order from 1, each once.
    void ordinal(const QJsonObject& object, const char* key, const QString& where, int expected) {
        const QJsonValue value = object.value(QLatin1String(key));
        // JSON numbers are doubles, so 3 and 3.0 both pass for row 3, while 3.5 and the string "3"
        // do not.
        if (!value.isDouble() || value.toDouble() != expected) {
            fail(member(where, QLatin1String(key)),
                 QStringLiteral("ocekuje se %1 (redom od 1, svaki broj jednom)").arg(expected));
        }
    }

    // A text for the printer: every character in Windows-1251, none a control character, at
    // most `bytes` of them.
    std::optional<QString> text(const QJsonObject& object, const char* key, const QString& where,
                                int bytes) {
        const QJsonValue value = object.value(QLatin1String(key));
        const QString path = member(where, QLatin1String(key));
        if (!value.isString()) {
            fail(path, QStringLiteral("ocekuje se tekst"));
            return std::nullopt;
        }
        const QString text = value.toString();
        // The order matters: the length is measured last, in bytes of the code page, once every
        // character is known to exist there.
        if (const auto bad = firstOutsideCp1251(text)) {
            fail(path, QStringLiteral("znak '%1' ne postoji u kodnoj strani Windows-1251")
                           .arg(QString(*bad)));
        } else if (const auto control = firstControl(text)) {
            fail(path, QStringLiteral("kontrolni znak U+%1 nije dozvoljen")
                           .arg(control->unicode(), 4, 16, QLatin1Char('0')));
        } else if (toCp1251(text).size() > bytes) {
            fail(path, QStringLiteral("tekst je duzi od %1 znaka").arg(bytes));
        }
        // Gives nothing after any earlier fault too, so a caller that holds a text knows that all
        // checks up to here have passed.
        return ok() ? std::optional(text) : std::nullopt;
    }

    // Checks each of the `count` rows of a part: an object with exactly `keys`, numbered in
    // order by `numberKey`, whose values `check` checks.
    void eachRow(const QJsonValue& part, const QString& where, int count, KeyList keys,
                 const char* numberKey,
                 const std::function<void(const QJsonObject&, const QString&)>& check) {
        // `list` is tested before it is used in the loop, and ok() ends the loop at the first bad
        // row, so rows after it are not looked at.
        const auto list = rows(part, where, count);
        for (qsizetype r = 1; list && ok() && r <= list->size(); ++r) {
            const QString row = indexed(where, r);
            const auto object = this->object(list->at(r - 1), row, keys);
            if (object) {
                // By now the row has exactly the expected keys, so `check` may read them without
                // asking whether they exist. It runs even when the number is wrong, but the fault
                // of the number is the one kept.
                ordinal(*object, numberKey, row, static_cast<int>(r));
                check(*object, row);
            }
        }
    }

  private:
    QString error_;
};

void checkCompany(Checker& c, const QJsonValue& part) {
    c.eachRow(part, QStringLiteral("company"), CompanyLines::LineCount, CompanyKeys, "line",
              [&c](const QJsonObject& line, const QString& row) {
                  // The bytes form is tried first; the plain check runs only when the value is not
                  // an object. The same pattern is used for the other values that may be held as
                  // bytes.
                  if (!c.heldBytes(line, "text", row, CompanyTextBytes, true)) {
                      c.text(line, "text", row, CompanyTextBytes);
                  }
                  for (const char* flag : {"centred", "bold", "footer"}) {
                      if (!c.heldBytes(line, flag, row, 1)) {
                          c.flag(line, flag, row);
                      }
                  }
                  // This flag has no bytes form: an object here is refused, unlike for the three
                  // flags above.
                  c.flag(line, "print", row);
              });
}

void checkLogo(Checker& c, const QJsonValue& part) {
    const QString where = QStringLiteral("logo");
    const auto logo = c.object(part, where, LogoKeys);
    if (!logo) {
        return;
    }
    if (!c.heldBytes(*logo, "print", where, 1)) {
        c.flag(*logo, "print", where);
    }
    const QString dotsWhere = member(where, QStringLiteral("dots"));
    const auto dots = c.rows(logo->value(QStringLiteral("dots")), dotsWhere, LogoRows);
    for (qsizetype r = 1; dots && c.ok() && r <= dots->size(); ++r) {
        const QString hex = dots->at(r - 1).toString();
        // The digits are tested here because QByteArray::fromHex skips characters that are not hex
        // digits; a bad row would otherwise turn into fewer bytes without an error.
        const bool digits = std::all_of(hex.begin(), hex.end(), [](QChar ch) {
            const char16_t u = ch.unicode();
            return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        });
        // 64 digits make the 32 bytes that setLogo() copies. An empty text passes the digit test,
        // having no character to fail it, and is caught by its size.
        if (!dots->at(r - 1).isString() || hex.size() != 64 || !digits) {
            c.fail(indexed(dotsWhere, r), QStringLiteral("ocekuje se 64 heksadecimalne cifre"));
        }
    }
}

void checkTax(Checker& c, const QJsonValue& part) {
    const QString where = QStringLiteral("tax");
    const auto tax = c.object(part, where, TaxKeys);
    if (!tax) {
        return;
    }
    const QString ratesWhere = member(where, QStringLiteral("rates"));
    const auto rates = c.rows(tax->value(QStringLiteral("rates")), ratesWhere, TaxRates::RateCount);
    for (qsizetype r = 1; rates && c.ok() && r <= rates->size(); ++r) {
        const QJsonValue rate = rates->at(r - 1);
        const auto value = pointHundredths(rate.toString());
        const QString path = indexed(ratesWhere, r);
        // A held rate is exactly two bytes. `continue` also follows a malformed one, and the loop
        // condition then ends the loop.
        if (c.heldValue(rate, path, 2, false)) {
            continue;
        }
        // Null stands for an empty rate and passes. "99.99" is 9999 hundredths and still fits,
        // "100.00" is 10000 and fails. `value` is tested before it is read.
        if (!rate.isNull() && (!rate.isString() || !value || *value > 9999)) {
            c.fail(path, QStringLiteral("ocekuje se stopa od \"0.00\" do \"99.99\" ili null"));
        }
    }
    for (const char* flag : {"print", "ej"}) {
        if (!c.heldBytes(*tax, flag, where, 1)) {
            c.flag(*tax, flag, where);
        }
    }
    if (!c.heldBytes(*tax, "text", where, TaxRates::TextBytes, true)) {
        c.text(*tax, "text", where, TaxRates::TextBytes);
    }
    // The printer holds the year as year - 2000, 1 to 99 (a 0 reads as 2004).
    const QString dateText = tax->value(QStringLiteral("date")).toString();
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    // heldBytes must come first: a held date is an object, so its text is empty and `date`
    // invalid, which would be reported as a fault. The three bytes are checked for number only,
    // not for the day they mean.
    if (!c.heldBytes(*tax, "date", where, 3) && c.ok() &&
        (!date.isValid() || date.year() < 2001 || date.year() > 2099)) {
        c.fail(member(where, QStringLiteral("date")),
               QStringLiteral("ocekuje se datum YYYY-MM-DD od 2001. do 2099. godine"));
    }
    const QTime time =
        QTime::fromString(tax->value(QStringLiteral("time")).toString(), QStringLiteral("HH:mm"));
    // As with the date, an object of two bytes skips the test of the parsed time, which fails for
    // anything but HH:mm.
    if (!c.heldBytes(*tax, "time", where, 2) && c.ok() && !time.isValid()) {
        c.fail(member(where, QStringLiteral("time")), QStringLiteral("ocekuje se vreme HH:MM"));
    }
}

void checkArticles(Checker& c, const QJsonValue& part) {
    // The callback below keeps references to this and to the Checker. That holds because eachRow
    // calls it before returning and does not store it.
    const auto& letters = TaxLetters();
    c.eachRow(part, QStringLiteral("articles"), ArticleCount, ArticleKeys, "number",
              [&](const QJsonObject& article, const QString& row) {
                  if (!c.heldBytes(article, "name", row, ArticleNameLength, true)) {
                      c.text(article, "name", row, ArticleNameLength);
                  }
                  const QJsonValue priceValue = article.value(QStringLiteral("price"));
                  const auto price = pointHundredths(priceValue.toString());
                  // The price in hundredths must fit in 32 unsigned bits, so the largest is
                  // "42949672.95". It must be a string: a JSON number is refused, and so is an
                  // object of bytes.
                  if (c.ok() && (!priceValue.isString() || !price || *price > 0xFFFFFFFFULL)) {
                      c.fail(member(row, QStringLiteral("price")),
                             QStringLiteral("ocekuje se cena kao tekst sa tackom (\"120.50\")"));
                  }
                  // A tax index past the nine letters is held bytes; an older backup kept it
                  // as an empty letter.
                  const QJsonValue taxValue = article.value(QStringLiteral("tax"));
                  const QString tax = taxValue.toString();
                  // An empty letter is accepted, any other must be one of the list. ok() is asked
                  // after heldBytes, so the message of a malformed object is not followed by a
                  // second one.
                  if (!c.heldBytes(article, "tax", row, 1) && c.ok() &&
                      (!taxValue.isString() ||
                       (!tax.isEmpty() &&
                        std::find(letters.begin(), letters.end(), tax) == letters.end()))) {
                      c.fail(member(row, QStringLiteral("tax")),
                             QStringLiteral("nepoznata poreska stopa %1").arg(jsonText(taxValue)));
                  }
              });
}

void checkConductors(Checker& c, const QJsonValue& part) {
    const QString marker = fromCp1251('\xFF');
    c.eachRow(
        part, QStringLiteral("conductors"), Conductors::ConductorCount, ConductorKeys, "number",
        [&](const QJsonObject& conductor, const QString& row) {
            // The printer stores every one-character name as the byte 0xFF, which reads as "я".
            const auto name = c.heldBytes(conductor, "name", row, ConductorNameBytes, true)
                                  ? std::nullopt
                                  : c.text(conductor, "name", row, ConductorNameBytes);
            // A name such as "A" would come back from the printer as the marker, so it is refused
            // before it is lost; the marker itself is allowed. `name` is empty for held bytes and
            // for a text that failed, and both skip this test.
            if (name && name->size() == 1 && *name != marker) {
                c.fail(member(row, QStringLiteral("name")),
                       QStringLiteral("ime od jednog znaka uredjaj cuva kao \"%1\"").arg(marker));
            }
            if (c.heldBytes(conductor, "password", row, 4)) {
                // Leaves only the callback for this row; eachRow goes on with the next one.
                return;
            }
            const QJsonValue passwordValue = conductor.value(QStringLiteral("password"));
            const QString password = passwordValue.toString();
            // True for an empty text as well, so a conductor may have no password. Only the digits
            // 0 to 9 count, not those of other scripts.
            const bool digits = std::all_of(password.begin(), password.end(), [](QChar ch) {
                return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            });
            if (c.ok() &&
                (!passwordValue.isString() || password.size() > PasswordDigits || !digits)) {
                c.fail(member(row, QStringLiteral("password")),
                       QStringLiteral("lozinka je tekst od najvise %1 cifara").arg(PasswordDigits));
            }
        });
}

}  // namespace

QString checkProfile(const QJsonObject& profile, unsigned parts) {
    Checker c;
    // Only unknown keys are refused here, not missing ones: a profile with the logo alone is good
    // when only the logo is asked for.
    c.known(profile, {}, TopKeys);
    if (c.ok() && profile.value(QStringLiteral("format")) != ProfileFormat) {
        c.fail(QStringLiteral("format"), QStringLiteral("ocekuje se \"%1\"").arg(ProfileFormat));
    }
    if (c.ok() && profile.value(QStringLiteral("version")) != ProfileVersion) {
        c.fail(QStringLiteral("version"), QStringLiteral("ocekuje se %1").arg(ProfileVersion));
    }
    using PartCheck = void (*)(Checker&, const QJsonValue&);
    // The order of this table decides which fault is reported when several parts have one. A part
    // outside the mask is not looked into, even if it is present and wrong.
    const std::pair<Part, PartCheck> checks[] = {{Company, checkCompany},
                                                 {Logo, checkLogo},
                                                 {Tax, checkTax},
                                                 {Articles, checkArticles},
                                                 {Conductors, checkConductors}};
    for (const auto& [part, check] : checks) {
        if (c.ok() && (parts & part)) {
            if (!profile.contains(partName(part))) {
                // May return past the Checker, since ok() was just tested and no earlier fault is
                // lost.
                return QStringLiteral("profil nema deo '%1'").arg(partName(part));
            }
            check(c, profile.value(partName(part)));
        }
    }
    // Empty when nothing failed, which profileToState takes as leave to change the form.
    return c.error();
}

}  // namespace tarvik::cli
