#include "cli/articles_write.h"

#include <vector>

#include "cli/profile_values.h"
#include "form/main_form.h"
#include "link/encodings.h"

namespace tarvik::cli {

namespace {

// Offsets shared by the 0x80 reply and the write request: the name, the tax index and the price
// after it. The byte between name and index is sent as the write always sends it, zero.
constexpr int NameOffset = 2;
constexpr int TaxIndexOffset = 35;
constexpr int PriceOffset = 36;
constexpr int PriceBytes = 4;

QString refusedTaxNote(int article, char index) {
    return QStringLiteral("articles[%1].tax: upis salje stopu \"%2\" umesto %3")
        .arg(article)
        .arg(TaxLetters()[0], jsonText(heldBytesValue(QByteArray(1, index))));
}

}  // namespace

QStringList holdArticlesNotInFile(MainForm& form) {
    std::vector<bool> named(ArticleCount + 1, false);
    for (const int n : form.articlesCsv.loadedArticles()) {
        if (n >= 1 && n <= ArticleCount) {
            named[static_cast<size_t>(n)] = true;
        }
    }
    QStringList notes;
    ArticlesTransfer& articles = form.articlesTransfer;
    for (int n = 1; n <= ArticleCount; ++n) {
        const QByteArray& record = articles.heldRecord(n);
        HeldFields held;
        if (!named[static_cast<size_t>(n)] && record.size() == ArticleRecordLength) {
            held.put(NameOffset, record.mid(NameOffset, ArticleNameLength));
            const auto index = static_cast<uint8_t>(record[TaxIndexOffset]);
            if (index < TaxLetters().size()) {
                held.put(TaxIndexOffset, record.mid(TaxIndexOffset, 1));
            } else {
                held.put(TaxIndexOffset, QByteArray(1, '\0'));
                notes << refusedTaxNote(n, record[TaxIndexOffset]);
            }
            held.put(PriceOffset, record.mid(PriceOffset, PriceBytes));
        }
        articles.holdOnWrite(n, std::move(held));
    }
    return notes;
}

}  // namespace tarvik::cli
