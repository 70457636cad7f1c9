#include "records/article_editing.h"

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/articles_transfer.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString BadPriceText = QStringLiteral("Greska u podacima");

constexpr int NameColumn = 1;
constexpr int PriceColumn = 2;
constexpr int TaxColumn = 3;

// Article rows count from 1, so row 0 and a negative selection are refused.
bool isArticleRow(int row) {
    return row >= 1 && row <= ArticleCount;
}

}  // namespace

QString normalizedTaxCell(const QString& edited) {
    if (edited.isEmpty()) {
        return QString();
    }
    // Only the first character counts: "3" gives the fourth tax letter, and a character that
    // matches no rule gives an empty cell.
    const uint8_t c = static_cast<uint8_t>(toCp1251(edited.left(1)).at(0));
    if (c >= '0' && c <= '8') {
        return TaxLetters()[static_cast<size_t>(c - '0')];
    }
    switch (c) {
        // The small letters а г д е ж и к become their capitals.
        case 0xE0:
        case 0xE3:
        case 0xE4:
        case 0xE5:
        case 0xE6:
        case 0xE8:
        case 0xEA:
            // In CP1251 these capitals lie 0x20 below their small letters; ј and ђ do not follow
            // that offset and have their own cases.
            return fromCp1251(static_cast<char>(c - 0x20));
        case 0xBC:  // ј
            return fromCp1251(static_cast<char>(0xA3));
        case 0x90:  // ђ
            return fromCp1251(static_cast<char>(0x80));
        default:
            break;
    }
    for (const uint8_t letter : TaxLetterBytes) {
        if (c == letter) {
            return fromCp1251(static_cast<char>(c));
        }
    }
    return QString();
}

// Three outcomes: a text to store, nullopt for a price the rules refuse, and an exception when a
// text with the regional mark is no number. With a decimal comma, "12,345" has 6 - 2 - 1 = 3
// decimals and is refused, while ",5" becomes "0,5".
std::optional<QString> correctedPriceText(const QString& typed, QChar decimalSeparator) {
    double value = 0;
    const qsizetype mark = typed.indexOf(decimalSeparator);
    if (mark >= 0) {
        const auto parsed = StrToFloat(typed, decimalSeparator);
        if (!parsed) {
            throw PlatformError(QStringLiteral("'%1' nije ispravan broj.").arg(typed));
        }
        // At most hundredths.
        if (typed.size() - mark - 1 > 2) {
            return std::nullopt;
        }
        value = *parsed;
    } else {
        // Without the regional mark the text is read as a number written with a point. That
        // reader takes no blanks, so a text with a blank before or after the number does not
        // read completely.
        const auto parsed = StrToFloat(typed, QLatin1Char('.'));
        if (!parsed || typed.trimmed().size() != typed.size()) {
            return std::nullopt;
        }
        value = *parsed;
    }
    // The search for a minus sign also refuses "-0", which is not below zero.
    if (value < 0 || typed.contains(QLatin1Char('-'))) {
        return std::nullopt;
    }
    if (typed.startsWith(decimalSeparator)) {
        return QStringLiteral("0") + typed;
    }
    return FloatToStr(value, decimalSeparator);
}

ArticleEditing::ArticleEditing(RecordContext& context) : c_(context) {
    Grid& grid = c_.w.sgArticles;
    // The in-place editor of the name column takes at most the device's 32 name bytes.
    grid.setColumnMaxLength(NameColumn, NameMaskLength);
    grid.onUserEdit = [this](int col, int row) { sgArticlesSetEditText(col, row); };
    grid.onUserSelect = [this](int, int) { sgArticlesClick(); };
    c_.w.BtnACor.onClick = [this] { BtnACorClick(); };
}

void ArticleEditing::sgArticlesClick() {
    const int row = c_.w.sgArticles.selectedRow();
    if (isArticleRow(row)) {
        ShowArticleRow(c_.w, row);
    }
}

void ArticleEditing::sgArticlesSetEditText(int col, int row) {
    Grid& grid = c_.w.sgArticles;
    if (col == TaxColumn) {
        grid.setCell(col, row, normalizedTaxCell(grid.cell(col, row)));
    }
}

// The fields go back into the row they were taken from, even when another row became current
// since (the end of a write selects row 1 and leaves the fields as they were); that row becomes
// the current one, so the change is in view.
void ArticleEditing::BtnACorClick() {
    MainWindowState& w = c_.w;
    const int row = w.articleEditorRow;
    const auto price = correctedPriceText(w.edtAPrice.text(), c_.regional.decimalSeparator());
    if (!price) {
        c_.dialogs.messageBox(ErrorCaption, BadPriceText);
        return;
    }
    if (!isArticleRow(row)) {
        return;
    }
    const int index = w.cbATG.index();
    const QString letter = index >= 0 && index < static_cast<int>(TaxLetters().size())
                               ? TaxLetters()[static_cast<size_t>(index)]
                               : w.cbATG.text();
    w.sgArticles.select(w.sgArticles.selectedCol(), row);
    w.sgArticles.setCell(NameColumn, row, w.edtArticleName.text());
    w.sgArticles.setCell(PriceColumn, row, *price);
    w.sgArticles.setCell(TaxColumn, row, letter);
}

}  // namespace tarvik
