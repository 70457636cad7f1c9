#include "cli/profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>

#include "files/atomic_file.h"
#include "link/cp1251.h"
#include "link/encodings.h"
#include "records/articles_transfer.h"
#include "records/company_lines.h"
#include "records/conductors.h"
#include "records/logo_dots.h"
#include "records/tax_rates.h"

namespace tarvik::cli {

namespace {

constexpr int LogoRowBytes = 32;

const QString One = QStringLiteral("1");
const QString Zero = QStringLiteral("0");

// Hundredths as a decimal text with a point and two decimals: 12050 gives "120.50".
QString pointText(uint64_t hundredths) {
    return QString::number(hundredths / 100) + QLatin1Char('.') +
           QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
}

// A decimal text with a point and at most two decimals ("120", "120.5", "120.50").
std::optional<uint64_t> pointHundredths(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const qsizetype point = bytes.indexOf('.');
    const QByteArray whole = point < 0 ? bytes : bytes.left(point);
    QByteArray fraction = point < 0 ? QByteArray() : bytes.mid(point + 1);
    if (whole.isEmpty() || fraction.size() > 2 || (point >= 0 && fraction.isEmpty()) ||
        text.size() != bytes.size()) {
        return std::nullopt;
    }
    fraction = fraction.leftJustified(2, '0');
    uint64_t units = 0;
    uint64_t cents = 0;
    const auto digits = [](const QByteArray& b, uint64_t& out) {
        const auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), out);
        return ec == std::errc{} && end == b.data() + b.size();
    };
    if (!digits(whole, units) || !digits(fraction, cents) || units > 100'000'000'000ULL) {
        return std::nullopt;
    }
    return units * 100 + cents;
}

QString tooLong(const QString& where, int bytes) {
    return QStringLiteral("%1: tekst je duzi od %2 znaka").arg(where).arg(bytes);
}

// A text for the printer: every character in Windows-1251 and at most `bytes` of them.
QString checkedText(const QJsonValue& value, const QString& where, int bytes, QString& error) {
    if (!value.isString()) {
        error = where + QStringLiteral(": ocekuje se tekst");
        return {};
    }
    const QString text = value.toString();
    if (const auto bad = firstOutsideCp1251(text)) {
        error = QStringLiteral("%1: znak '%2' ne postoji u kodnoj strani Windows-1251")
                    .arg(where, QString(*bad));
        return {};
    }
    if (toCp1251(text).size() > bytes) {
        error = tooLong(where, bytes);
        return {};
    }
    return text;
}

QString indexed(const QString& part, int number) {
    return QStringLiteral("%1[%2]").arg(part).arg(number);
}

// ---- state to profile ----

QJsonArray companyLines(const MainWindowState& w) {
    QJsonArray lines;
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
        const LogoChunk dots = packLogoChunk(w.imgGraphLogo.image(), chunk);
        for (int r = 0; r < LogoDots::ChunkBytes / LogoRowBytes; ++r) {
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
        const auto i = static_cast<size_t>(n - 1);
        rows.append(QJsonObject{{QStringLiteral("number"), n},
                                {QStringLiteral("name"), w.edtOp[i].text()},
                                {QStringLiteral("password"), w.edtOpass[i].text()}});
    }
    return rows;
}

// ---- profile to state ----

QJsonArray rowsOf(const QJsonObject& p, const QString& key, int count, QString& error) {
    const QJsonArray rows = p.value(key).toArray();
    if (rows.size() != count) {
        error = QStringLiteral("%1: ocekuje se %2 zapisa").arg(key).arg(count);
    }
    return rows;
}

QString setCompany(const QJsonObject& p, MainWindowState& w) {
    QString error;
    const QJsonArray lines = rowsOf(p, QStringLiteral("company"), CompanyLines::LineCount, error);
    for (int r = 1; error.isEmpty() && r <= CompanyLines::LineCount; ++r) {
        const QJsonObject line = lines[r - 1].toObject();
        const QString text =
            checkedText(line.value(QStringLiteral("text")), indexed(QStringLiteral("company"), r),
                        CompanyLines::MaxTextBytes, error);
        Grid& g = w.names;
        g.setCell(1, r, text);
        int c = 2;
        for (const char* flag : {"centred", "bold", "footer", "print"}) {
            g.setCell(c++, r, line.value(QLatin1String(flag)).toBool() ? One : Zero);
        }
    }
    return error;
}

QString setLogo(const QJsonObject& p, MainWindowState& w) {
    const QJsonObject logo = p.value(QStringLiteral("logo")).toObject();
    const QJsonArray rows = logo.value(QStringLiteral("dots")).toArray();
    constexpr int RowsPerChunk = LogoDots::ChunkBytes / LogoRowBytes;
    if (rows.size() != LogoDots::ChunkCount * RowsPerChunk) {
        return QStringLiteral("logo.dots: ocekuje se %1 redova")
            .arg(LogoDots::ChunkCount * RowsPerChunk);
    }
    QImage image(LogoDots::Width, LogoDots::Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int chunk = 0; chunk < LogoDots::ChunkCount; ++chunk) {
        LogoChunk dots{};
        for (int r = 0; r < RowsPerChunk; ++r) {
            const QString hex = rows[chunk * RowsPerChunk + r].toString();
            const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
            if (hex.size() != 2 * LogoRowBytes || bytes.size() != LogoRowBytes ||
                bytes.toHex() != hex.toLower().toLatin1()) {
                return indexed(QStringLiteral("logo.dots"), chunk * RowsPerChunk + r) +
                       QStringLiteral(": ocekuje se 64 heksadecimalne cifre");
            }
            std::copy(bytes.begin(), bytes.end(), dots.begin() + r * LogoRowBytes);
        }
        paintLogoChunk(image, chunk, dots);
    }
    w.imgGraphLogo.setImage(image);
    w.chbLogo.setChecked(logo.value(QStringLiteral("print")).toBool());
    return {};
}

QString setTax(const QJsonObject& p, MainWindowState& w, QChar dec) {
    const QJsonObject tax = p.value(QStringLiteral("tax")).toObject();
    QString error;
    const QJsonArray rates = rowsOf(tax, QStringLiteral("rates"), TaxRates::RateCount, error);
    for (int r = 1; error.isEmpty() && r <= TaxRates::RateCount; ++r) {
        const QJsonValue rate = rates[r - 1];
        uint16_t value = TaxRates::EmptyRate;
        if (!rate.isNull()) {
            const auto hundredths = pointHundredths(rate.toString());
            if (!hundredths || *hundredths > 9999) {
                return indexed(QStringLiteral("tax.rates"), r) +
                       QStringLiteral(": ocekuje se stopa od 0.00 do 99.99 ili null");
            }
            value = static_cast<uint16_t>(*hundredths);
        }
        w.sgTaxGroups.setCell(1, r, TaxRates::rateText(value, dec));
    }
    if (!error.isEmpty()) {
        return error;
    }
    const QDate date = QDate::fromString(tax.value(QStringLiteral("date")).toString(), Qt::ISODate);
    const QTime time =
        QTime::fromString(tax.value(QStringLiteral("time")).toString(), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid()) {
        return QStringLiteral("tax: ocekuje se datum YYYY-MM-DD i vreme HH:MM");
    }
    const QString text = checkedText(tax.value(QStringLiteral("text")), QStringLiteral("tax.text"),
                                     TaxRates::TextBytes, error);
    w.tax_text.setText(text);
    w.cbPrint.setChecked(tax.value(QStringLiteral("print")).toBool());
    w.EJ.setChecked(tax.value(QStringLiteral("ej")).toBool());
    w.dtpTaxGroups.setDate(date);
    w.dtpTGTime.setTime(time);
    return error;
}

QString setArticles(const QJsonObject& p, MainWindowState& w, QChar dec) {
    QString error;
    const QJsonArray rows = rowsOf(p, QStringLiteral("articles"), ArticleCount, error);
    const auto& letters = TaxLetters();
    for (int r = 1; error.isEmpty() && r <= ArticleCount; ++r) {
        const QJsonObject row = rows[r - 1].toObject();
        const QString where = indexed(QStringLiteral("articles"), r);
        const QString name =
            checkedText(row.value(QStringLiteral("name")), where, ArticleNameLength, error);
        const auto price = pointHundredths(row.value(QStringLiteral("price")).toString());
        const QString tax = row.value(QStringLiteral("tax")).toString();
        if (error.isEmpty() && (!price || *price > 4294967295ULL)) {
            error = where + QStringLiteral(": neispravna cena");
        }
        if (error.isEmpty() && std::find(letters.begin(), letters.end(), tax) == letters.end()) {
            error = where + QStringLiteral(": nepoznata poreska stopa '%1'").arg(tax);
        }
        if (error.isEmpty()) {
            Grid& g = w.sgArticles;
            g.setCell(1, r, name);
            g.setCell(2, r, AmountText(*price, dec));
            g.setCell(3, r, tax);
        }
    }
    return error;
}

QString setConductors(const QJsonObject& p, MainWindowState& w) {
    QString error;
    const QJsonArray rows =
        rowsOf(p, QStringLiteral("conductors"), Conductors::ConductorCount, error);
    for (int n = 1; error.isEmpty() && n <= Conductors::ConductorCount; ++n) {
        const QJsonObject row = rows[n - 1].toObject();
        const QString where = indexed(QStringLiteral("conductors"), n);
        const QString name =
            checkedText(row.value(QStringLiteral("name")), where, Conductors::NameBytes - 1, error);
        const QString password = row.value(QStringLiteral("password")).toString();
        if (error.isEmpty() && !Conductors::passwordValid(password)) {
            error = where + QStringLiteral(": lozinka mora imati 4 do 8 cifara");
        }
        w.edtOp[static_cast<size_t>(n - 1)].setText(name);
        w.edtOpass[static_cast<size_t>(n - 1)].setText(password);
    }
    return error;
}

void diffValues(const QString& path, const QJsonValue& want, const QJsonValue& got,
                QStringList& out) {
    if (want.isObject() && got.isObject()) {
        const QJsonObject a = want.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            diffValues(path + QLatin1Char('.') + it.key(), it.value(),
                       got.toObject().value(it.key()), out);
        }
        return;
    }
    if (want.isArray() && got.isArray() && want.toArray().size() == got.toArray().size()) {
        const QJsonArray a = want.toArray();
        const QJsonArray b = got.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Rows are named by their number, from 1, as the printer counts them.
            diffValues(QStringLiteral("%1[%2]").arg(path).arg(i + 1), a[i], b[i], out);
        }
        return;
    }
    if (want != got) {
        const auto shown = [](const QJsonValue& v) {
            return v.isString() ? QStringLiteral("\"%1\"").arg(v.toString())
                                : QString::fromUtf8(
                                      QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                                      .mid(1)
                                      .chopped(1);
        };
        out << QStringLiteral("%1: %2 / %3").arg(path, shown(want), shown(got));
    }
}

constexpr std::array<Part, 5> PartList{Company, Logo, Tax, Articles, Conductors};

}  // namespace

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

QString profileToState(const QJsonObject& p, MainWindowState& w, const Regional& regional,
                       unsigned parts) {
    const QChar dec = regional.decimalSeparator();
    for (Part part : PartList) {
        if (!(parts & part)) {
            continue;
        }
        if (!p.contains(partName(part))) {
            return QStringLiteral("profil nema deo '%1'").arg(partName(part));
        }
        QString error;
        switch (part) {
            case Company:
                error = setCompany(p, w);
                break;
            case Logo:
                error = setLogo(p, w);
                break;
            case Tax:
                error = setTax(p, w, dec);
                break;
            case Articles:
                error = setArticles(p, w, dec);
                break;
            default:
                error = setConductors(p, w);
                break;
        }
        if (!error.isEmpty()) {
            return error;
        }
    }
    return {};
}

QStringList profileDifferences(const QJsonObject& want, const QJsonObject& got, unsigned parts) {
    QStringList out;
    for (Part part : PartList) {
        if (parts & part) {
            diffValues(partName(part), want.value(partName(part)), got.value(partName(part)), out);
        }
    }
    return out;
}

QString readProfile(const QString& path, QJsonObject& profile) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        return QStringLiteral("%1: nije JSON profil (%2)").arg(path, parseError.errorString());
    }
    profile = doc.object();
    if (profile.value(QStringLiteral("format")).toString() != ProfileFormat ||
        profile.value(QStringLiteral("version")).toInt() != ProfileVersion) {
        return QStringLiteral("%1: nepoznat format ili verzija profila").arg(path);
    }
    // Every value is checked once, before any printer is touched.
    unsigned present = 0;
    for (Part part : PartList) {
        if (profile.contains(partName(part))) {
            present |= part;
        }
    }
    MainWindowState scratch;
    struct PointRegional : Regional {
        QChar decimalSeparator() const override { return QLatin1Char('.'); }
        QChar listSeparator() const override { return QLatin1Char(','); }
        QString shortDate(QDate d) const override { return d.toString(Qt::ISODate); }
        QString longTime(QTime t) const override { return t.toString(Qt::ISODate); }
    } point;
    const QString error = profileToState(profile, scratch, point, present);
    return error.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, error);
}

void writeProfile(const QString& path, const QJsonObject& profile) {
    replaceFileContents(path, QJsonDocument(profile).toJson(QJsonDocument::Indented),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace tarvik::cli
