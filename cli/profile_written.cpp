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
    if (!profile.contains(part)) {
        return;
    }
    QJsonArray rows = profile.value(part).toArray();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QJsonObject row = rows[r].toObject();
        edit(row, QStringLiteral("%1[%2]").arg(part).arg(r + 1));
        rows[r] = row;
    }
    profile.insert(part, rows);
}

void editObject(QJsonObject& profile, const QString& part, const RowEdit& edit) {
    if (!profile.contains(part)) {
        return;
    }
    QJsonObject object = profile.value(part).toObject();
    edit(object, part);
    profile.insert(part, object);
}

void note(QStringList* notes, const QString& where, const QString& what) {
    if (notes != nullptr) {
        *notes << where + QStringLiteral(": ") + what;
    }
}

// A line is sent with its text only when it is printed; an empty or unprinted line goes out
// as zeros, and the printer shows it as empty without attributes.
void writtenCompany(QJsonObject& p, QStringList* notes) {
    editRows(p, QStringLiteral("company"), [notes](QJsonObject& line, const QString& where) {
        const QString text = line.value(QStringLiteral("text")).toString();
        if (!line.value(QStringLiteral("print")).toBool() || text.isEmpty()) {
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

void writtenLogo(QJsonObject& p) {
    editObject(p, QStringLiteral("logo"), [](QJsonObject& logo, const QString&) {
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
        // A cell without a letter is sent as the first one.
        if (article.value(QStringLiteral("tax")).toString().isEmpty()) {
            article.insert(QStringLiteral("tax"), TaxLetters()[0]);
            note(notes, where + QStringLiteral(".tax"),
                 QStringLiteral("upis salje stopu \"%1\" umesto \"\"").arg(TaxLetters()[0]));
        }
    });
}

// Drops the control characters of a text, with a note.
void dropControls(QJsonObject& row, const char* key, const QString& where, QStringList& notes) {
    QString text = row.value(QLatin1String(key)).toString();
    if (const auto control = firstControl(text)) {
        while (const auto c = firstControl(text)) {
            text.remove(*c);
        }
        row.insert(QLatin1String(key), text);
        notes << QStringLiteral(
                     "%1.%2: kontrolni znak U+%3 se ne moze upisati; profil ga izostavlja")
                     .arg(where, QLatin1String(key))
                     .arg(control->unicode(), 4, 16, QLatin1Char('0'));
    }
}

}  // namespace

QJsonObject profileAsWritten(const QJsonObject& profile, unsigned parts, QStringList* notes) {
    QJsonObject p = profile;
    if (parts & Company) {
        writtenCompany(p, notes);
    }
    if (parts & Logo) {
        writtenLogo(p);
    }
    // Held bytes are sent as they are (an empty password as FF FF FF FF, a password of 1 to 3
    // digits as its block): no note.
    canonicalHeldValues(p, parts);
    if (parts & Tax) {
        writtenTax(p, notes);
    }
    if (parts & Articles) {
        writtenArticles(p, notes);
    }
    return p;
}

QStringList makeRestorable(QJsonObject& profile) {
    QStringList notes;
    editRows(profile, QStringLiteral("company"), [&](QJsonObject& line, const QString& where) {
        dropControls(line, "text", where, notes);
    });
    editRows(profile, QStringLiteral("articles"), [&](QJsonObject& article, const QString& where) {
        dropControls(article, "name", where, notes);
    });
    profileAsWritten(profile, AllParts, &notes);
    return notes;
}

}  // namespace tarvik::cli
