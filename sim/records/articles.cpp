/*
 * Holds two parallel tables, one of article bodies and one of sales counters, both indexed by
 * number - 1 and both stored in the byte layout of the replies. The setters, addSale and write
 * requests change these bytes in place, and read requests copy them out behind the article number.
 * save joins the two halves of an article into one state entry, and load splits such an entry
 * again at kArticleSize.
 */
#include "sim/records/articles.h"

#include <algorithm>

#include "sim/encoding.h"
#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kRead = 0x80;
constexpr std::uint8_t kReadSales = 0x81;
constexpr std::uint8_t kWrite = 0x85;

// Offsets count from the start of the name, without the article number: the tax index is at byte
// 33 and the price fills bytes 34 to 37, the end of the 38-byte body.
constexpr std::size_t kTaxAt = ArticlesRecord::kNameSize + 1;
constexpr std::size_t kPriceAt = ArticlesRecord::kNameSize + 2;

// Puts the number in front of the body, low byte first, as requests carry it too.
Bytes numbered(unsigned number, ByteView body) {
    Bytes payload(2, 0);
    writeLe16(payload, 0, static_cast<std::uint16_t>(number));
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

}  // namespace

ArticlesRecord::ArticlesRecord()
    : articles_(kCount, Bytes(kArticleSize, 0)), sales_(kCount, Bytes(kSalesSize, 0)) {}

void ArticlesRecord::setArticle(unsigned number, ByteView name, std::uint8_t tax_index,
                                std::uint32_t price_hundredths) {
    // at throws for a number above 3000 and also for 0, because 0 - 1 wraps to a huge unsigned
    // index.
    Bytes& a = articles_.at(number - 1);
    // Clearing first removes the tail of a longer old name and keeps the spare byte zero.
    std::fill(a.begin(), a.end(), 0);
    std::copy_n(name.begin(), std::min(name.size(), kNameSize), a.begin());
    a[kTaxAt] = tax_index;
    writeLe32(a, kPriceAt, price_hundredths);
}

void ArticlesRecord::setSales(unsigned number, std::uint32_t quantity,
                              std::uint32_t amount_hundredths) {
    Bytes& s = sales_.at(number - 1);
    writeLe32(s, 0, quantity);
    writeAmount(s, 4, amount_hundredths);
}

void ArticlesRecord::addSale(unsigned number, std::uint32_t amount_hundredths) {
    const Bytes& s = sales_.at(number - 1);
    // One call counts as one piece sold, whatever the amount. Both old values are read before
    // setSales overwrites the same buffer.
    setSales(number, readLe32(s, 0) + 1, readAmount(s, 4) + amount_hundredths);
}

std::uint32_t ArticlesRecord::price(unsigned number) const {
    return readLe32(articles_.at(number - 1), kPriceAt);
}

void ArticlesRecord::setPrice(unsigned number, std::uint32_t price_hundredths) {
    writeLe32(articles_.at(number - 1), kPriceAt, price_hundredths);
}

bool ArticlesRecord::answers(std::uint8_t code) const {
    return code == kRead || code == kReadSales || code == kWrite;
}

bool ArticlesRecord::blockedWhilePending(std::uint8_t code) const {
    return code == kWrite;
}

Reply ArticlesRecord::handle(const Request& request) {
    const unsigned number = readLe16(request.payload, 0);
    const bool known = number >= 1 && number <= kCount;
    if (request.code == kRead || request.code == kReadSales) {
        // A number outside the table reads as an empty article without sales.
        const bool sales = request.code == kReadSales;
        const Bytes empty(sales ? kSalesSize : kArticleSize, 0);
        // known is tested first, so number 0 never reaches the index number - 1.
        const Bytes& body = !known ? empty : sales ? sales_[number - 1] : articles_[number - 1];
        return Reply::frame(makeFrame(request.code, numbered(number, body)));
    }
    // The request has two number bytes before the body, so the tax index is at payload byte 2 + 33
    // = 35. Only 0 to 8 pass, and a refusal leaves the table unchanged.
    if (!known || request.payload[2 + kTaxAt] >= kTaxIndices) {
        return Reply::tryAgain();
    }
    // The stored body takes the length of the payload's rest, so the fixed offsets and load's size
    // check depend on the request shape giving kArticleSize bytes here.
    articles_[number - 1].assign(request.payload.begin() + 2, request.payload.end());
    const unsigned next = number + 1;  // past 3000 this tells the tool the table is complete
    // After article 299 the next is 300, sent as 01 2C, whereas the request carried 299 low byte
    // first as 2B 01.
    const std::uint8_t wanted[] = {static_cast<std::uint8_t>(next >> 8),
                                   static_cast<std::uint8_t>(next & 0xFF)};
    return Reply::frame(makeFrame(kWrite, wanted));
}

void ArticlesRecord::save(StateWriter& out) const {
    // Untouched articles are left out; a loaded device starts with all of them empty.
    for (unsigned n = 1; n <= kCount; ++n) {
        const Bytes& a = articles_[n - 1];
        const Bytes& s = sales_[n - 1];
        const auto zero = [](std::uint8_t b) { return b == 0; };
        if (std::all_of(a.begin(), a.end(), zero) && std::all_of(s.begin(), s.end(), zero)) {
            continue;
        }
        Bytes both = a;
        both.insert(both.end(), s.begin(), s.end());
        out.put(key(), n, both);
    }
}

bool ArticlesRecord::load(const StateEntry& entry) {
    // The index is optional, so its presence is checked before it is read. The exact size, 38 + 9
    // = 47 bytes, makes the split below give two full halves.
    if (entry.key != key() || !entry.index || *entry.index < 1 || *entry.index > kCount ||
        entry.data.size() != kArticleSize + kSalesSize) {
        return false;
    }
    const auto split = entry.data.begin() + kArticleSize;
    articles_[*entry.index - 1].assign(entry.data.begin(), split);
    sales_[*entry.index - 1].assign(split, entry.data.end());
    return true;
}

}  // namespace tarvik::sim
