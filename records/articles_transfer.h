#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/articles_asked.h"
#include "records/held_fields.h"
#include "records/record_context.h"

namespace tarvik {

inline constexpr int ArticleCount = 3000;
// Payload bytes of one article record: number, 32 name bytes, a zero, the tax index, the price.
inline constexpr int ArticleRecordLength = 40;
inline constexpr int ArticleNameLength = 32;

// Shows row `row` of the article grid in the editor fields above it; "Ispravka" copies them back
// into that row.
void ShowArticleRow(MainWindowState& w, int row);

// The price text of a grid cell as hundredths for the device. Nothing when the text is bad data
// (a "-", a text without the decimal mark that is not a whole number, or a price whose
// hundredths do not fit in 32 bits). A text with the decimal mark that is not a number throws
// PlatformError.
std::optional<uint32_t> articlePriceHundredths(const QString& cell, QChar decimalSeparator);

// The tax index the device gets for a tax cell: the first character's letter, 0 for any other.
uint8_t articleTaxIndex(const QString& cell);

// The 40 payload bytes of the write request for row `row`, or nothing on bad data.
std::optional<QByteArray> articleWritePayload(const Grid& sgArticles, int row,
                                              QChar decimalSeparator);

// Reads the article table into the grid and writes it back, one article per exchange; the device
// leads the write by naming the article it wants next, and the write ends with a read-back of
// every article compared with what the click asked for.
class ArticlesTransfer {
  public:
    explicit ArticlesTransfer(RecordContext& context);

    void btnAReadClick();
    void BtnAWriteClick();

    // A printer that asks for the same article more often than this stops the write.
    static constexpr int MostAsksPerArticle = 3;

    // The record of article `article` (the 40 payload bytes of its 0x80 reply, those a short
    // reply does not carry as zero) as the last read brought it; empty before any.
    const QByteArray& heldRecord(int article) const { return held_.read(article); }
    // Fields the writes of the article send as given instead of from its grid row: what a
    // printer held that the grid cannot carry (a restore's byte for byte copy).
    void holdOnWrite(int article, HeldFields fields) {
        held_.setOnWrite(article, std::move(fields));
    }

  private:
    void onArticleReply();
    void onReadBackReply();
    void onArticleSalesReply();
    void onArticleWriteReply();
    void onEnded(TransferOutcome outcome);
    void requestArticle(uint8_t code, int article);
    std::optional<QByteArray> buildArticleWrite(int article);
    void sendArticleWrite(const QByteArray& payload, int article);
    // The end of a write as the window shows it: no cancel button, the bar empty, `status`.
    void showWriteEnded(const QString& status);
    void selectFirstRow();
    void acceptKeepingProgress();
    void startReadBack();

    RecordContext& c_;
    bool reading_ = false;
    // Articles whose record and sales have come in the running read.
    int articlesRead_ = 0;
    // The article the printer asked for last and how often in a row.
    int askedArticle_ = 0;
    int asks_ = 0;
    // What the running write was asked to put in the printer, taken at the click; while it is
    // read back, the articles whose read-back differs.
    AskedArticles asked_;
    bool verifying_ = false;
    int checkedArticles_ = 0;
    QList<int> differing_;
    // Each article's record as last read, and the fields its write sends as held.
    HeldEntries held_{ArticleCount};
};

}  // namespace tarvik
