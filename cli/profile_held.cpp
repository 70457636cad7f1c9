#include "cli/profile_held.h"

#include <QDate>
#include <QJsonArray>
#include <functional>
#include <span>

#include "cli/profile.h"
#include "cli/profile_values.h"
#include "form/main_form.h"
#include "link/cp1251.h"
#include "link/encodings.h"

namespace tarvik::cli {

namespace {

uint8_t byteAt(const QByteArray& bytes, int i) {
    return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

// ---- a field's bytes to its profile value ----

QJsonValue rateField(const QByteArray& b) {
    const auto v = static_cast<uint16_t>(byteAt(b, 0) | (byteAt(b, 1) << 8));
    if (v == TaxRates::EmptyRate) {
        return QJsonValue(QJsonValue::Null);
    }
    return v <= 9999 ? QJsonValue(pointText(v)) : heldBytesValue(b);
}

// Day, month, year - 2000; the printer's years are 2001 to 2099.
QJsonValue dateField(const QByteArray& b) {
    const int year = byteAt(b, 2);
    const QDate date(2000 + year, byteAt(b, 1), byteAt(b, 0));
    return year >= 1 && year <= 99 && date.isValid() ? QJsonValue(date.toString(Qt::ISODate))
                                                     : heldBytesValue(b);
}

// Hours, minutes.
QJsonValue timeField(const QByteArray& b) {
    const int hour = byteAt(b, 0);
    const int minute = byteAt(b, 1);
    if (hour > 23 || minute > 59) {
        return heldBytesValue(b);
    }
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

QJsonValue flagField(const QByteArray& b) {
    const uint8_t flag = byteAt(b, 0);
    return flag <= 1 ? QJsonValue(flag == 1) : heldBytesValue(b);
}

// A text's bytes up to its first zero; a control character is no text a profile holds.
QJsonValue textField(const QByteArray& b) {
    const QString text = fromCp1251(b);
    return firstControl(text) ? heldBytesValue(b) : QJsonValue(text);
}

// The write sends every one-character name as the byte 0xFF.
QJsonValue nameField(const QByteArray& b) {
    return b.size() == 1 && b[0] != '\xFF' ? heldBytesValue(b) : textField(b);
}

// A block that no digit text makes (a digit after an 0xF nibble, nibbles 0xA to 0xE).
QJsonValue passwordField(const QByteArray& b) {
    const QString digits = BcdToDigits(byteAt(b, 0), byteAt(b, 1), byteAt(b, 2), byteAt(b, 3));
    const DigitBlock block = DigitsToBlock(digits);
    const QByteArray again(reinterpret_cast<const char*>(block.data()),
                           static_cast<qsizetype>(block.size()));
    return again == b ? QJsonValue(digits) : heldBytesValue(b);
}

// The logo's flag: 0xCC prints, 0x33 does not.
QJsonValue logoFlagField(const QByteArray& b) {
    const uint8_t flag = byteAt(b, 0);
    if (flag == LogoRecord::FlagPrinted || flag == LogoRecord::FlagNotPrinted) {
        return flag == LogoRecord::FlagPrinted;
    }
    return heldBytesValue(b);
}

// An article's tax index, 0 to 8 for the nine letters.
QJsonValue letterField(const QByteArray& b) {
    const uint8_t index = byteAt(b, 0);
    return index < TaxLetters().size() ? QJsonValue(TaxLetters()[index]) : heldBytesValue(b);
}

using Decode = QJsonValue (*)(const QByteArray&);

struct Field {
    const char* key;
    int offset;
    int width;
    // A text: its bytes up to the first zero, zero-filled to the width when written.
    bool text;
    Decode decode;
};

constexpr int RateBytes = 2;

const Field TaxFields[] = {
    {"print", TaxRates::PrintOffset, 1, false, flagField},
    {"text", TaxRates::TextOffset, TaxRates::TextBytes, true, textField},
    {"ej", TaxRates::SecondFlagOffset, 1, false, flagField},
    {"date", TaxRates::DateOffset, 3, false, dateField},
    {"time", TaxRates::TimeOffset, 2, false, timeField},
};

const Field LogoFields[] = {{"print", 0, 1, false, logoFlagField}};

// A company line's record: the text at offset 1, then the centred, bold and footer bytes.
const Field CompanyFields[] = {
    {"text", 1, CompanyTextBytes, true, textField},
    {"centred", 34, 1, false, flagField},
    {"bold", 35, 1, false, flagField},
    {"footer", 36, 1, false, flagField},
};

// An article's record: the number, the name at offset 2, a zero, the tax index, the price.
const Field ArticleFields[] = {
    {"name", 2, ArticleNameLength, true, textField},
    {"tax", 35, 1, false, letterField},
};

const Field ConductorFields[] = {
    {"name", Conductors::NameOffset, Conductors::NameBytes, true, nameField},
    {"password", Conductors::PasswordOffset, 4, false, passwordField},
};

// A part of rows, one record each, and where the form keeps their bytes.
struct RowPart {
    Part part;
    int rows;
    int recordBytes;
    std::span<const Field> fields;
    const QByteArray& (*held)(const MainForm&, int);
    void (*hold)(MainForm&, int, HeldFields);
};

const RowPart RowParts[] = {
    {Company, CompanyLines::LineCount, CompanyLines::HeldRecordBytes, CompanyFields,
     [](const MainForm& f, int n) -> const QByteArray& { return f.companyLines.heldRecord(n); },
     [](MainForm& f, int n, HeldFields h) { f.companyLines.holdOnWrite(n, std::move(h)); }},
    {Articles, ArticleCount, ArticleRecordLength, ArticleFields,
     [](const MainForm& f, int n) -> const QByteArray& { return f.articlesTransfer.heldRecord(n); },
     [](MainForm& f, int n, HeldFields h) { f.articlesTransfer.holdOnWrite(n, std::move(h)); }},
    {Conductors, Conductors::ConductorCount, Conductors::RecordBytes, ConductorFields,
     [](const MainForm& f, int n) -> const QByteArray& { return f.conductors.heldRecord(n); },
     [](MainForm& f, int n, HeldFields h) { f.conductors.holdOnWrite(n, std::move(h)); }},
};

QByteArray fieldBytes(const QByteArray& record, const Field& f) {
    QByteArray bytes = record.mid(f.offset, f.width);
    if (f.text && bytes.contains('\0')) {
        bytes.truncate(bytes.indexOf('\0'));
    }
    return bytes;
}

// The field's bytes as a write sends them.
QByteArray sentBytes(const QByteArray& held, const Field& f) {
    return f.text ? held.leftJustified(f.width, '\0', true) : held;
}

void putFields(QJsonObject& object, const QByteArray& record, std::span<const Field> fields) {
    for (const Field& f : fields) {
        object.insert(QLatin1String(f.key), f.decode(fieldBytes(record, f)));
    }
}

void canonicalFields(QJsonObject& object, std::span<const Field> fields) {
    for (const Field& f : fields) {
        const QJsonValue value = object.value(QLatin1String(f.key));
        if (const auto bytes = heldBytesOf(value)) {
            object.insert(QLatin1String(f.key), f.decode(*bytes));
        }
    }
}

HeldFields heldFields(const QJsonObject& object, std::span<const Field> fields) {
    HeldFields held;
    for (const Field& f : fields) {
        if (const auto bytes = heldBytesOf(object.value(QLatin1String(f.key)))) {
            held.put(f.offset, sentBytes(*bytes, f));
        }
    }
    return held;
}

// Runs `edit` on each row of the part the profile holds.
void editRows(QJsonObject& profile, const RowPart& part,
              const std::function<void(QJsonObject&, int)>& edit) {
    const QString key = partName(part.part);
    if (!profile.contains(key)) {
        return;
    }
    QJsonArray rows = profile.value(key).toArray();
    for (int n = 1; n <= part.rows && n <= rows.size(); ++n) {
        QJsonObject row = rows[n - 1].toObject();
        edit(row, n);
        rows[n - 1] = row;
    }
    profile.insert(key, rows);
}

void editObject(QJsonObject& profile, Part part, const std::function<void(QJsonObject&)>& edit) {
    const QString key = partName(part);
    if (profile.contains(key)) {
        QJsonObject object = profile.value(key).toObject();
        edit(object);
        profile.insert(key, object);
    }
}

const QString RatesKey = QStringLiteral("rates");
const QString PasswordKey = QStringLiteral("password");

}  // namespace

void putHeldValues(QJsonObject& profile, const MainForm& form, unsigned parts) {
    const QByteArray& tax = form.taxRates.heldRecord();
    if ((parts & Tax) && tax.size() == TaxRates::RecordBytes) {
        editObject(profile, Tax, [&tax](QJsonObject& object) {
            QJsonArray rates;
            for (int i = 0; i < TaxRates::RateCount; ++i) {
                rates.append(rateField(tax.mid(RateBytes * i, RateBytes)));
            }
            object.insert(RatesKey, rates);
            putFields(object, tax, TaxFields);
        });
    }
    if (const auto flag = form.logo.heldFlag(); (parts & Logo) && flag) {
        editObject(profile, Logo, [flag](QJsonObject& object) {
            putFields(object, QByteArray(1, static_cast<char>(*flag)), LogoFields);
        });
    }
    for (const RowPart& part : RowParts) {
        if (!(parts & part.part)) {
            continue;
        }
        editRows(profile, part, [&](QJsonObject& row, int n) {
            const QByteArray& record = part.held(form, n);
            // A company line with no text is no line the read fills: it stays empty.
            const bool filled = part.part != Company || byteAt(record, 1) != 0;
            if (record.size() == part.recordBytes && filled) {
                putFields(row, record, part.fields);
            }
        });
    }
}

void canonicalHeldValues(QJsonObject& profile, unsigned parts) {
    if (parts & Tax) {
        editObject(profile, Tax, [](QJsonObject& object) {
            QJsonArray rates = object.value(RatesKey).toArray();
            for (qsizetype i = 0; i < rates.size(); ++i) {
                if (const auto bytes = heldBytesOf(rates[i])) {
                    rates[i] = rateField(*bytes);
                }
            }
            object.insert(RatesKey, rates);
            canonicalFields(object, TaxFields);
        });
    }
    if (parts & Logo) {
        editObject(profile, Logo, [](QJsonObject& object) { canonicalFields(object, LogoFields); });
    }
    for (const RowPart& part : RowParts) {
        if (parts & part.part) {
            editRows(profile, part,
                     [&part](QJsonObject& row, int) { canonicalFields(row, part.fields); });
        }
    }
}

void holdForWrite(const QJsonObject& profile, MainForm& form, unsigned parts) {
    if (parts & Tax) {
        form.taxRates.holdOnWrite(heldFields(profile.value(partName(Tax)).toObject(), TaxFields));
    }
    for (const RowPart& part : RowParts) {
        if (!(parts & part.part)) {
            continue;
        }
        const QJsonArray rows = profile.value(partName(part.part)).toArray();
        for (int n = 1; n <= part.rows; ++n) {
            const QJsonObject row = n <= rows.size() ? rows[n - 1].toObject() : QJsonObject();
            HeldFields held = heldFields(row, part.fields);
            // A password of 1 to 3 digits breaks the edits' rule: its block goes as held.
            const QJsonValue password = row.value(PasswordKey);
            if (part.part == Conductors && password.isString() &&
                !Conductors::passwordValid(password.toString())) {
                const DigitBlock block = DigitsToBlock(password.toString());
                held.put(Conductors::PasswordOffset,
                         QByteArray(reinterpret_cast<const char*>(block.data()),
                                    static_cast<qsizetype>(block.size())));
            }
            part.hold(form, n, std::move(held));
        }
    }
}

QString controlText(const QJsonValue& value) {
    return isHeldBytes(value) ? QString() : value.toString();
}

QString passwordControlText(const QJsonValue& password) {
    const QString text = controlText(password);
    return Conductors::passwordValid(text) ? text : QString();
}

}  // namespace tarvik::cli
