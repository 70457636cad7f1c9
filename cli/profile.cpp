/*
 * Turns the window's state into a JSON profile and back, and lists how two profiles differ. On the
 * way out a part mask picks which builders run, and for a printer's own profile the held values
 * are laid over the result. On the way in the profile is checked as a whole first, then changed to
 * its as-written form, handed to the record modules and typed into the controls. The setters index
 * rows and copy bytes without checks of their own, so they may run only after checkProfile has
 * passed. The comparison needs no form: it walks two JSON trees side by side.
 */
#include "cli/profile.h"

#include <QJsonArray>

#include "cli/profile_check.h"
#include "cli/profile_held.h"
#include "cli/profile_values.h"
#include "cli/profile_written.h"
#include "form/main_form.h"
#include "link/encodings.h"
#include "records/articles_transfer.h"
#include "records/company_lines.h"
#include "records/conductors.h"
#include "records/logo_dots.h"
#include "records/tax_rates.h"

namespace tarvik::cli {

namespace {

// Bytes in one "dots" row, so 64 hex digits. checkLogo demands the same row size with its own
// literals; a change here must be made there too.
constexpr int LogoRowBytes = 32;

// The grids keep flags as text. Only the exact cell "1" reads back as true; any other content
// counts as false.
const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

// ---- state to profile ----

QJsonArray companyLines(const MainWindowState& w) {
    QJsonArray lines;
    // Grid cells are addressed column first, then row, both counted from 1 here. setCompany fills
    // columns 2 to 5 in this same order of flags, so the two must change together.
    for (int r = 1; r <= CompanyLines::LineCount; ++r) {
        const Grid& g = w.names;
        lines.append(QJsonObject{{QStringLiteral("line"), r},
                                 {QStringLiteral("text"), g.cell(1, r)},
                                 {QStringLiteral("centred"), g.cell(2, r) == One},
                                 {QStringLiteral("bold"), g.cell(3, r) == One},
                                 {QStringLiteral("footer"), g.cell(4, r) == One},
                                 {QStringLiteral("print"), g.cell(5, r) == One}});
    }
    return lines;
}

QJsonObject logo(const MainWindowState& w) {
    QJsonArray rows;
    for (int chunk = 0; chunk < LogoDots::ChunkCount; ++chunk) {
        const LogoChunk dots = w.imgGraphLogo.dots().chunk(chunk);
        for (int r = 0; r < LogoDots::ChunkBytes / LogoRowBytes; ++r) {
            // The cast comes before the offset, so the step is in bytes: row 2 of a chunk starts
            // at byte 64. The rows of all chunks follow one another in a single flat array.
            const QByteArray row(reinterpret_cast<const char*>(dots.data()) + r * LogoRowBytes,
                                 LogoRowBytes);
            rows.append(QString::fromLatin1(row.toHex()));
        }
    }
    return {{QStringLiteral("print"), w.chbLogo.checked()}, {QStringLiteral("dots"), rows}};
}

QJsonObject taxRates(const MainWindowState& w, QChar dec) {
    QJsonArray rates;
    for (int r = 1; r <= TaxRates::RateCount; ++r) {
        const auto value = TaxRates::rateValue(w.sgTaxGroups.cell(1, r), dec);
        // A cell that does not parse and one that holds EmptyRate both become JSON null, which
        // setTax turns back into EmptyRate. A real 0% rate stays a text and is not mixed up with
        // an empty one.
        rates.append(value && *value != TaxRates::EmptyRate ? QJsonValue(pointText(*value))
                                                            : QJsonValue());
    }
    return {{QStringLiteral("rates"), rates},
            {QStringLiteral("print"), w.cbPrint.checked()},
            {QStringLiteral("text"), w.tax_text.text()},
            {QStringLiteral("ej"), w.EJ.checked()},
            {QStringLiteral("date"), w.dtpTaxGroups.date().toString(Qt::ISODate)},
            {QStringLiteral("time"), w.dtpTGTime.time().toString(QStringLiteral("HH:mm"))}};
}

QJsonArray articles(const MainWindowState& w, QChar dec) {
    QJsonArray rows;
    const Grid& g = w.sgArticles;
    for (int r = 1; r <= ArticleCount; ++r) {
        // The cell is read with the regional decimal separator but written with a point, so a
        // profile does not depend on the computer's settings. A cell that is no price goes out as
        // it stands instead of passing for zero.
        const auto price = articlePriceHundredths(g.cell(2, r), dec);
        rows.append(QJsonObject{{QStringLiteral("number"), r},
                                {QStringLiteral("name"), g.cell(1, r)},
                                {QStringLiteral("price"), price ? pointText(*price) : g.cell(2, r)},
                                {QStringLiteral("tax"), g.cell(3, r)}});
    }
    return rows;
}

QJsonArray conductors(const MainWindowState& w) {
    QJsonArray rows;
    for (int n = 1; n <= Conductors::ConductorCount; ++n) {
        // Conductors are numbered from 1 in the profile, while the edit fields are arrays from 0:
        // conductor 1 is edtOp[0].
        const auto i = static_cast<size_t>(n - 1);
        rows.append(QJsonObject{{QStringLiteral("number"), n},
                                {QStringLiteral("name"), w.edtOp[i].text()},
                                {QStringLiteral("password"), w.edtOpass[i].text()}});
    }
    return rows;
}

// ---- profile to state: the values as the write sends them, already checked ----

QJsonArray rowsOf(const QJsonObject& p, const QString& key) {
    // A missing key gives an empty array, not an error. The setters would then go on with
    // undefined values, so the row counts must have been checked before.
    return p.value(key).toArray();
}

void setCompany(const QJsonObject& p, MainWindowState& w) {
    const QJsonArray lines = rowsOf(p, QStringLiteral("company"));
    Grid& g = w.names;
    for (int r = 1; r <= CompanyLines::LineCount; ++r) {
        const QJsonObject line = lines[r - 1].toObject();
        // A value held as bytes is sent by the record itself (holdForWrite).
        g.setCell(1, r, controlText(line.value(QStringLiteral("text"))));
        // Walks columns 2 to 5 in the order of the list. A flag that is not a bool, such as a
        // held-bytes object, gives false and shows as 0.
        int c = 2;
        for (const char* flag : {"centred", "bold", "footer", "print"}) {
            g.setCell(c++, r, line.value(QLatin1String(flag)).toBool() ? One : Zero);
        }
    }
}

void setLogo(const QJsonObject& p, MainWindowState& w) {
    const QJsonObject logo = p.value(QStringLiteral("logo")).toObject();
    const QJsonArray rows = logo.value(QStringLiteral("dots")).toArray();
    constexpr int RowsPerChunk = LogoDots::ChunkBytes / LogoRowBytes;
    LogoBitmap bitmap;
    for (int chunk = 0; chunk < LogoDots::ChunkCount; ++chunk) {
        LogoChunk dots{};
        for (int r = 0; r < RowsPerChunk; ++r) {
            // Undoes the flat numbering of logo(): row r of chunk 1 is found at RowsPerChunk + r.
            // The copy below has no bound of its own; it stays inside the chunk because each row
            // was checked to be 64 digits, thus 32 bytes.
            const QByteArray bytes =
                QByteArray::fromHex(rows[chunk * RowsPerChunk + r].toString().toLatin1());
            std::copy(bytes.begin(), bytes.end(), dots.begin() + r * LogoRowBytes);
        }
        bitmap.setChunk(chunk, dots);
    }
    w.imgGraphLogo.setDots(bitmap);
    w.chbLogo.setChecked(logo.value(QStringLiteral("print")).toBool());
}

void setTax(const QJsonObject& p, MainWindowState& w, QChar dec) {
    const QJsonObject tax = p.value(QStringLiteral("tax")).toObject();
    const QJsonArray rates = rowsOf(tax, QStringLiteral("rates"));
    // A value held as bytes is sent by the record itself (holdForWrite); its control keeps what
    // it shows.
    for (int r = 1; r <= TaxRates::RateCount; ++r) {
        const QJsonValue rate = rates[r - 1];
        // "18.00" becomes 1800; the cast loses nothing since checkTax allows at most 9999.
        // Whatever is not a string, null included, takes EmptyRate.
        const auto value = rate.isString()
                               ? static_cast<uint16_t>(pointHundredths(rate.toString()).value_or(0))
                               : TaxRates::EmptyRate;
        w.sgTaxGroups.setCell(1, r, TaxRates::rateText(value, dec));
    }
    w.tax_text.setText(controlText(tax.value(QStringLiteral("text"))));
    // The pairs carry pointers, so the loop changes the check boxes of the state itself and not
    // copies.
    for (const auto& [key, box] : {std::pair{"print", &w.cbPrint}, std::pair{"ej", &w.EJ}}) {
        const QJsonValue flag = tax.value(QLatin1String(key));
        // Unlike the company flags, a value that is not a bool leaves the box alone; the date and
        // time below do the same when they are not strings.
        if (flag.isBool()) {
            box->setChecked(flag.toBool());
        }
    }
    const QJsonValue date = tax.value(QStringLiteral("date"));
    if (date.isString()) {
        w.dtpTaxGroups.setDate(QDate::fromString(date.toString(), Qt::ISODate));
    }
    const QJsonValue time = tax.value(QStringLiteral("time"));
    if (time.isString()) {
        w.dtpTGTime.setTime(QTime::fromString(time.toString(), QStringLiteral("HH:mm")));
    }
}

void setArticles(const QJsonObject& p, MainWindowState& w, QChar dec) {
    const QJsonArray rows = rowsOf(p, QStringLiteral("articles"));
    Grid& g = w.sgArticles;
    for (int r = 1; r <= ArticleCount; ++r) {
        const QJsonObject row = rows[r - 1].toObject();
        const auto price = pointHundredths(row.value(QStringLiteral("price")).toString());
        g.setCell(1, r, controlText(row.value(QStringLiteral("name"))));
        // The price goes from point text through hundredths to the regional separator, the form
        // that articles() parses when it reads the grid.
        g.setCell(2, r, AmountText(price.value_or(0), dec));
        g.setCell(3, r, row.value(QStringLiteral("tax")).toString());
    }
}

void setConductors(const QJsonObject& p, MainWindowState& w) {
    const QJsonArray rows = rowsOf(p, QStringLiteral("conductors"));
    for (int n = 1; n <= Conductors::ConductorCount; ++n) {
        const QJsonObject row = rows[n - 1].toObject();
        const auto i = static_cast<size_t>(n - 1);
        w.edtOp[i].setText(controlText(row.value(QStringLiteral("name"))));
        // Passwords have a conversion of their own, apart from the one used for names and other
        // texts.
        w.edtOpass[i].setText(passwordControlText(row.value(QStringLiteral("password"))));
    }
}

// A leaf of `got` matches when it is the profile's value or the value as written.
void diffValues(const QString& path, const QJsonValue& want, const QJsonValue& written,
                const QJsonValue& got, QStringList& out) {
    // A held-bytes value is a JSON object too, but it is compared whole as a leaf. The walk
    // follows the keys of `want`: a key missing from `got` is reported as a difference, a key that
    // only `got` has is not.
    if (want.isObject() && got.isObject() && !isHeldBytes(want)) {
        const QJsonObject a = want.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            diffValues(path + QLatin1Char('.') + it.key(), it.value(),
                       written.toObject().value(it.key()), got.toObject().value(it.key()), out);
        }
        return;
    }
    // Arrays of different length are not matched row by row; they fall through and give one line
    // for the whole array.
    if (want.isArray() && got.isArray() && want.toArray().size() == got.toArray().size()) {
        const QJsonArray a = want.toArray();
        const QJsonArray w = written.toArray();
        const QJsonArray b = got.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Rows are named by their number, from 1, as the printer counts them.
            diffValues(QStringLiteral("%1[%2]").arg(path).arg(i + 1), a[i], w[i], b[i], out);
        }
        return;
    }
    // The path has grown on the way down, say articles, articles[12], articles[12].price. The
    // message shows the profile's own value even where the as-written one was also acceptable.
    if (got != want && got != written) {
        out << QStringLiteral("%1: %2 / %3").arg(path, jsonText(want), jsonText(got));
    }
}

// Sets which names partsFromNames accepts and the order of the differences. A new part needs an
// entry here, in partName, in both conversions and in the table of checkProfile.
constexpr std::array<Part, 5> PartList{Company, Logo, Tax, Articles, Conductors};

}  // namespace

// The name serves both as the word a user types and as the part's key in the profile. A mask of
// several parts, such as AllParts, has no name and gives a null text.
QString partName(Part part) {
    switch (part) {
        case Company:
            return QStringLiteral("company");
        case Logo:
            return QStringLiteral("logo");
        case Tax:
            return QStringLiteral("tax");
        case Articles:
            return QStringLiteral("articles");
        case Conductors:
            return QStringLiteral("conductors");
        default:
            return {};
    }
}

std::optional<unsigned> partsFromNames(const QString& names) {
    unsigned parts = 0;
    // "company, tax" gives 1 | 4 = 5: spaces around a name are dropped and a repeated name changes
    // nothing. Empty pieces are kept by split, so "logo,,tax" or an empty list is refused.
    for (const QString& name : names.split(QLatin1Char(','))) {
        const auto found = std::find_if(PartList.begin(), PartList.end(),
                                        [&](Part p) { return partName(p) == name.trimmed(); });
        if (found == PartList.end()) {
            return std::nullopt;
        }
        parts |= *found;
    }
    return parts;
}

QJsonObject profileFromState(const MainWindowState& w, const Regional& regional, unsigned parts) {
    const QChar dec = regional.decimalSeparator();
    // Format and version are written even for an empty mask, because checkProfile asks for them
    // whichever parts are wanted.
    QJsonObject p{{QStringLiteral("format"), ProfileFormat},
                  {QStringLiteral("version"), ProfileVersion}};
    if (parts & Company) {
        p.insert(QStringLiteral("company"), companyLines(w));
    }
    if (parts & Logo) {
        p.insert(QStringLiteral("logo"), logo(w));
    }
    if (parts & Tax) {
        p.insert(QStringLiteral("tax"), taxRates(w, dec));
    }
    if (parts & Articles) {
        p.insert(QStringLiteral("articles"), articles(w, dec));
    }
    if (parts & Conductors) {
        p.insert(QStringLiteral("conductors"), conductors(w));
    }
    return p;
}

QJsonObject printerProfile(const MainForm& form, unsigned parts) {
    QJsonObject p = profileFromState(form.w, form.platform.regional, parts);
    // Must follow the build from the state, since it amends the parts already in the profile.
    putHeldValues(p, form, parts);
    return p;
}

QString profileToState(const QJsonObject& p, MainForm& form, unsigned parts) {
    // Nothing in the form may be touched before this passes; that is what leaves it unchanged on
    // an error.
    const QString error = checkProfile(p, parts);
    if (!error.isEmpty()) {
        return error;
    }
    const QJsonObject written = profileAsWritten(p, parts);
    // Both this call and the setters take the as-written profile, not `p`, so the records and the
    // controls start from the same values.
    holdForWrite(written, form, parts);
    MainWindowState& w = form.w;
    const QChar dec = form.platform.regional.decimalSeparator();
    if (parts & Company) {
        setCompany(written, w);
    }
    if (parts & Logo) {
        setLogo(written, w);
    }
    if (parts & Tax) {
        setTax(written, w, dec);
    }
    if (parts & Articles) {
        setArticles(written, w, dec);
    }
    if (parts & Conductors) {
        setConductors(written, w);
    }
    return {};
}

QStringList profileDifferences(const QJsonObject& want, const QJsonObject& got, unsigned parts) {
    // Worked out once from `want` alone and then walked in step with it, so each leaf is compared
    // with its own as-written value.
    const QJsonObject written = profileAsWritten(want, parts);
    QStringList out;
    for (Part part : PartList) {
        if (parts & part) {
            const QString name = partName(part);
            diffValues(name, want.value(name), written.value(name), got.value(name), out);
        }
    }
    return out;
}

}  // namespace tarvik::cli
