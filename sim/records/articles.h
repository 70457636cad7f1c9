// The table of 3000 articles with their sales counters. 0x80 reads an article, 0x81 its
// sales; 0x85 writes an article, and the reply names (high byte first) the article the
// device wants next, so the device leads the write. Numbers above 3000 end it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/record.h"

namespace tarvik::sim {

class ArticlesRecord : public Record {
  public:
    static constexpr unsigned kCount = 3000;
    static constexpr std::size_t kNameSize = 32;
    // Name, a spare byte, the tax-rate index and the price: the article after its number.
    static constexpr std::size_t kArticleSize = kNameSize + 6;
    // Quantity sold (32 bits) and amount taken (hundredths byte and 32-bit units).
    static constexpr std::size_t kSalesSize = 9;
    static constexpr std::uint8_t kTaxIndices = 9;

    ArticlesRecord();

    void setArticle(unsigned number, ByteView name, std::uint8_t tax_index,
                    std::uint32_t price_hundredths);
    void setSales(unsigned number, std::uint32_t quantity, std::uint32_t amount_hundredths);
    void addSale(unsigned number, std::uint32_t amount_hundredths);
    std::uint32_t price(unsigned number) const;
    void setPrice(unsigned number, std::uint32_t price_hundredths);

    std::string_view key() const override { return "article"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    bool blockedWhilePending(std::uint8_t code) const override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<ArticlesRecord>(*this);
    }

  private:
    std::vector<Bytes> articles_;
    std::vector<Bytes> sales_;
};

}  // namespace tarvik::sim
