#include "cli/profile_held.h"

#include <QDate>
#include <QJsonArray>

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

const Field ConductorFields[] = {
    {"name", Conductors::NameOffset, Conductors::NameBytes, true, nameField},
    {"password", Conductors::PasswordOffset, 4, false, passwordField},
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

void holdFields(const QJsonObject& object, std::span<const Field> fields, HeldFields& held) {
    for (const Field& f : fields) {
        if (const auto bytes = heldBytesOf(object.value(QLatin1String(f.key)))) {
            held.put(f.offset, sentBytes(*bytes, f));
        }
    }
}

const QString TaxKey = QStringLiteral("tax");
const QString RatesKey = QStringLiteral("rates");
const QString ConductorsKey = QStringLiteral("conductors");
const QString PasswordKey = QStringLiteral("password");

}  // namespace

void putHeldValues(QJsonObject& profile, const MainForm& form, unsigned parts) {
    const QByteArray& tax = form.taxRates.heldRecord();
    if ((parts & Tax) && profile.contains(TaxKey) && tax.size() == TaxRates::RecordBytes) {
        QJsonObject object = profile.value(TaxKey).toObject();
        QJsonArray rates;
        for (int i = 0; i < TaxRates::RateCount; ++i) {
            rates.append(rateField(tax.mid(RateBytes * i, RateBytes)));
        }
        object.insert(RatesKey, rates);
        putFields(object, tax, TaxFields);
        profile.insert(TaxKey, object);
    }
    if ((parts & Conductors) && profile.contains(ConductorsKey)) {
        QJsonArray rows = profile.value(ConductorsKey).toArray();
        for (int n = 1; n <= Conductors::ConductorCount && n <= rows.size(); ++n) {
            const QByteArray& record = form.conductors.heldRecord(n);
            if (record.size() == Conductors::RecordBytes) {
                QJsonObject row = rows[n - 1].toObject();
                putFields(row, record, ConductorFields);
                rows[n - 1] = row;
            }
        }
        profile.insert(ConductorsKey, rows);
    }
}

void canonicalHeldValues(QJsonObject& profile, unsigned parts) {
    if ((parts & Tax) && profile.contains(TaxKey)) {
        QJsonObject object = profile.value(TaxKey).toObject();
        QJsonArray rates = object.value(RatesKey).toArray();
        for (qsizetype i = 0; i < rates.size(); ++i) {
            if (const auto bytes = heldBytesOf(rates[i])) {
                rates[i] = rateField(*bytes);
            }
        }
        object.insert(RatesKey, rates);
        canonicalFields(object, TaxFields);
        profile.insert(TaxKey, object);
    }
    if ((parts & Conductors) && profile.contains(ConductorsKey)) {
        QJsonArray rows = profile.value(ConductorsKey).toArray();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QJsonObject row = rows[r].toObject();
            canonicalFields(row, ConductorFields);
            rows[r] = row;
        }
        profile.insert(ConductorsKey, rows);
    }
}

void holdForWrite(const QJsonObject& profile, MainForm& form, unsigned parts) {
    if (parts & Tax) {
        const QJsonObject object = profile.value(TaxKey).toObject();
        HeldFields held;
        holdFields(object, TaxFields, held);
        form.taxRates.holdOnWrite(std::move(held));
    }
    if (parts & Conductors) {
        const QJsonArray rows = profile.value(ConductorsKey).toArray();
        for (int n = 1; n <= Conductors::ConductorCount; ++n) {
            const QJsonObject row = n <= rows.size() ? rows[n - 1].toObject() : QJsonObject();
            HeldFields held;
            holdFields(row, ConductorFields, held);
            // A password of 1 to 3 digits breaks the edits' rule: its block goes as held.
            const QJsonValue password = row.value(PasswordKey);
            if (password.isString() && !Conductors::passwordValid(password.toString())) {
                const DigitBlock block = DigitsToBlock(password.toString());
                held.put(Conductors::PasswordOffset,
                         QByteArray(reinterpret_cast<const char*>(block.data()),
                                    static_cast<qsizetype>(block.size())));
            }
            form.conductors.holdOnWrite(n, std::move(held));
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
