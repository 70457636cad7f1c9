#pragma once

#include <QString>
#include <optional>

#include "records/record_context.h"

namespace tarvik {

// What a change of the tax column's edited text leaves in the cell: one tax letter or nothing.
QString normalizedTaxCell(const QString& edited);

// The price text the correction button stores for the typed text, or nothing when the text is
// bad. A text with the decimal mark that is not a number throws PlatformError.
std::optional<QString> correctedPriceText(const QString& typed, QChar decimalSeparator);

// Editing of the article grid: the name mask, the tax-letter normalisation while typing, the row
// click and the correction button that copies the editor fields back into the row they show.
class ArticleEditing {
  public:
    static constexpr int NameMaskLength = 32;

    explicit ArticleEditing(RecordContext& context);

    void sgArticlesClick();
    void sgArticlesSetEditText(int col, int row);
    void BtnACorClick();

  private:
    RecordContext& c_;
};

}  // namespace tarvik
