#include "cli/profile_written.h"

#include <QJsonArray>
#include <functional>

#include "cli/profile.h"
#include "cli/profile_held.h"
#include "cli/profile_values.h"
#include "link/encodings.h"
#include "records/company_lines.h"

namespace tarvik::cli {

namespace {

using RowEdit = std::function<void(QJsonObject& row, const QString& where)>;

// Runs `edit` on every row of the part, named "part[r]" from 1.
void editRows(QJsonObject& profile, const QString& part, const RowEdit& edit) {
    // Without this check the insert at the end would add an empty array for a part the profile
    // does not hold.
    if (!profile.contains(part)) {
        return;
    }
    QJsonArray rows = profile.value(part).toArray();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QJsonObject row = rows[r].toObject();
        edit(row, QStringLiteral("%1[%2]").arg(part).arg(r + 1));
        // toObject() gives a copy, so the edited row has to be stored back into the array, and the
        // array into the profile below.
        rows[r] = row;
    }
    profile.insert(part, rows);
}

// The counterpart of editRows for a part that is one object: `where` is the bare part name, and an
// absent part stays absent.
void editObject(QJsonObject& profile, const QString& part, const RowEdit& edit) {
    if (!profile.contains(part)) {
        return;
    }
    QJsonObject object = profile.value(part).toObject();
    edit(object, part);
    profile.insert(part, object);
}

// Callers that want just the resulting profile pass no list, so a null one is accepted and the
// note is dropped.
void note(QStringList* notes, const QString& where, const QString& what) {
    if (notes != nullptr) {
        *notes << where + QStringLiteral(": ") + what;
    }
}

// A line is sent with its text only when it is printed; an empty or unprinted line goes out
// as zeros, and the printer shows it as empty without attributes. A text held as bytes is sent
// as its bytes, the first 32 of them.
void writtenCompany(QJsonObject& p, QStringList* notes) {
    editRows(p, QStringLiteral("company"), [notes](QJsonObject& line, const QString& where) {
        const QJsonValue textValue = line.value(QStringLiteral("text"));
        const QString text = textValue.toString();
        if (const auto bytes = heldBytesOf(textValue);
            bytes && bytes->size() > CompanyLines::MaxTextBytes) {
            line.insert(QStringLiteral("text"),
                        heldBytesValue(bytes->left(CompanyLines::MaxTextBytes)));
            note(notes, where + QStringLiteral(".text"),
                 QStringLiteral("upis salje prvih %1 od %2 bajta")
                     .arg(CompanyLines::MaxTextBytes)
                     .arg(bytes->size()));
        }
        if (!line.value(QStringLiteral("print")).toBool() ||
            (text.isEmpty() && !isHeldBytes(textValue))) {
            for (const char* flag : {"centred", "bold", "footer", "print"}) {
                line.insert(QLatin1String(flag), false);
            }
            line.insert(QStringLiteral("text"), QString());
            return;
        }
        // One byte a character: the write carries the first 32.
        if (text.size() > CompanyLines::MaxTextBytes) {
            line.insert(QStringLiteral("text"), text.left(CompanyLines::MaxTextBytes));
            note(notes, where + QStringLiteral(".text"),
                 QStringLiteral("upis salje prvih %1 od %2 znaka")
                     .arg(CompanyLines::MaxTextBytes)
                     .arg(text.size()));
        }
    });
}

// The printer refuses a flag other than 0xCC and 0x33: such a flag it holds (it does not print
// with it) is sent as 0x33.
void writtenLogo(QJsonObject& p, QStringList* notes) {
    editObject(p, QStringLiteral("logo"), [notes](QJsonObject& logo, const QString& where) {
        const QJsonValue print = logo.value(QStringLiteral("print"));
        if (isHeldBytes(print)) {
            note(notes, where + QStringLiteral(".print"),
                 QStringLiteral("upis salje false umesto %1 (kasa ne prima drugu oznaku)")
                     .arg(jsonText(print)));
            logo.insert(QStringLiteral("print"), false);
        }
        QJsonArray dots = logo.value(QStringLiteral("dots")).toArray();
        for (qsizetype r = 0; r < dots.size(); ++r) {
            dots[r] = dots[r].toString().toLower();
        }
        logo.insert(QStringLiteral("dots"), dots);
    });
}

// The printer refuses a write with a rate above 99.99 %: such a rate it holds is sent without
// value.
void writtenTax(QJsonObject& p, QStringList* notes) {
    editObject(p, QStringLiteral("tax"), [notes](QJsonObject& tax, const QString& where) {
        QJsonArray rates = tax.value(QStringLiteral("rates")).toArray();
        for (qsizetype r = 0; r < rates.size(); ++r) {
            if (rates[r].isString()) {
                rates[r] = pointText(pointHundredths(rates[r].toString()).value_or(0));
            } else if (isHeldBytes(rates[r])) {
                note(notes, QStringLiteral("%1.rates[%2]").arg(where).arg(r + 1),
                     QStringLiteral("upis salje stopu bez vrednosti umesto %1 (kasa ne prima "
                                    "stopu iznad 99.99)")
                         .arg(jsonText(rates[r])));
                rates[r] = QJsonValue(QJsonValue::Null);
            }
        }
        tax.insert(QStringLiteral("rates"), rates);
    });
}

void writtenArticles(QJsonObject& p, QStringList* notes) {
    editRows(p, QStringLiteral("articles"), [notes](QJsonObject& article, const QString& where) {
        const QString price = article.value(QStringLiteral("price")).toString();
        article.insert(QStringLiteral("price"), pointText(pointHundredths(price).value_or(0)));
        // A tax index past the nine letters (which the printer refuses), or a cell without a
        // letter, is sent as the first letter.
        const QJsonValue tax = article.value(QStringLiteral("tax"));
        if (isHeldBytes(tax) || tax.toString().isEmpty()) {
            article.insert(QStringLiteral("tax"), TaxLetters()[0]);
            note(notes, where + QStringLiteral(".tax"),
                 QStringLiteral("upis salje stopu \"%1\" umesto %2")
                     .arg(TaxLetters()[0], jsonText(tax)));
        }
    });
}

}  // namespace

QJsonObject profileAsWritten(const QJsonObject& profile, unsigned parts, QStringList* notes) {
    QJsonObject p = profile;
    // Held bytes are sent as they are, and so is a password of 1 to 3 digits (as its block) or
    // an empty one (FF FF FF FF): no note.
    canonicalHeldValues(p, parts);
    if (parts & Company) {
        writtenCompany(p, notes);
    }
    if (parts & Logo) {
        writtenLogo(p, notes);
    }
    if (parts & Tax) {
        writtenTax(p, notes);
    }
    if (parts & Articles) {
        writtenArticles(p, notes);
    }
    return p;
}

QStringList restoreNotes(const QJsonObject& profile) {
    QStringList notes;
    profileAsWritten(profile, AllParts, &notes);
    return notes;
}

}  // namespace tarvik::cli
