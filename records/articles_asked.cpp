/*
 * Builds one entry per article row and serves it twice: payload() feeds the write chain, held()
 * judges the read-back replies. Both depend on an earlier take(); before it rows_ is empty, so
 * payload() gives nothing and held() false.
 */
#include "records/articles_asked.h"

#include "records/articles_transfer.h"
#include "records/read_back.h"
#include "records/stamp_block.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

// Payload offsets shared by the write request and the 0x80 reply.
constexpr int NameOffset = 2;
constexpr int TaxIndexOffset = 35;
constexpr int PriceOffset = 36;

}  // namespace

void AskedArticles::take(const Grid& sgArticles, QChar decimalSeparator,
                         const std::vector<HeldFields>& held) {
    // Entry 0 stays blank so that the row number is the index; assigning anew also drops the
    // errors of an earlier take.
    rows_.assign(ArticleCount + 1, Row{});
    for (int row = 1; row <= ArticleCount; ++row) {
        Row& asked = rows_[static_cast<size_t>(row)];
        // Caught per row, so one bad price does not keep later rows from being built.
        try {
            asked.payload = articleWritePayload(sgArticles, row, decimalSeparator);
        } catch (const PlatformError& error) {
            asked.error = error.message();
        }
        if (asked.payload && static_cast<size_t>(row) < held.size()) {
            held[static_cast<size_t>(row)].layOver(*asked.payload);
        }
    }
}

std::optional<QByteArray> AskedArticles::payload(int article) const {
    if (article < 1 || static_cast<size_t>(article) >= rows_.size()) {
        return std::nullopt;
    }
    const Row& asked = rows_[static_cast<size_t>(article)];
    // Checked before the payload, which is empty here too: with a decimal comma "1,x" throws,
    // while "-5" returns nothing.
    if (!asked.error.isEmpty()) {
        throw PlatformError(asked.error);
    }
    return asked.payload;
}

bool AskedArticles::held(int article, const ReceiveBuffer& reply) const {
    if (article < 1 || static_cast<size_t>(article) >= rows_.size()) {
        return false;
    }
    const std::optional<QByteArray>& asked = rows_[static_cast<size_t>(article)].payload;
    if (!asked || asked->size() < ArticleRecordLength) {
        return false;
    }
    // Fields a short reply does not carry read as zero.
    const ReceiveBuffer rx = replyPayload(reply);
    // The price takes bytes 36 to 39, low byte first.
    return sameText(rx, *asked, NameOffset, NameOffset + ArticleNameLength) &&
           sameBytes(rx, *asked, TaxIndexOffset, PriceOffset + 4);
}

}  // namespace tarvik
