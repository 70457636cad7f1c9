#include "records/articles_transfer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString BadData = QStringLiteral("Greska u podacima.");
const QString WriteDone = QStringLiteral("Podaci uspesno upisani");

// Low byte first: 258 is 0x0102 and becomes 02 01. Bits above the lowest 16 are dropped, so 65535
// is the largest number that survives.
QByteArray le16(int n) {
    QByteArray b;
    b.append(static_cast<char>(n & 0xFF));
    b.append(static_cast<char>((n >> 8) & 0xFF));
    return b;
}

// Low byte first as well: 1250 is 0x04E2 and becomes E2 04 00 00.
QByteArray le32(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) {
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return b;
}

QByteArray request(uint8_t code, int article) {
    return FormFixture::frame(code, le16(article));
}

// A 0x80 reply: number, 32 name bytes (zero-filled), a spare byte, tax index, price.
QByteArray articleReply(int n, const QByteArray& name, uint8_t tax, uint32_t price) {
    QByteArray payload = le16(n);
    // Cutting before padding keeps the fill count from going negative. The field is then exactly
    // 32 bytes whatever the name, which fixes the tax index at payload offset 35 and the price at
    // 36.
    QByteArray field = name.left(32);
    field.append(QByteArray(32 - field.size(), '\0'));
    payload.append(field);
    payload.append('\x7E');  // not read
    payload.append(static_cast<char>(tax));
    payload.append(le32(price));
    return FormFixture::frame(Code::ReadArticle, payload);
}

// A 0x81 reply: number, quantity sold, amount (hundredths byte, whole units).
QByteArray salesReply(int n, uint32_t sold, uint8_t hundredths, uint32_t units) {
    QByteArray payload = le16(n) + le32(sold);
    payload.append(static_cast<char>(hundredths));
    payload.append(le32(units));
    return FormFixture::frame(Code::ReadArticleSales, payload);
}

// A 0x85 reply naming the next article, high byte first.
QByteArray writeReply(int next) {
    // This is the opposite byte order to le16: 258 goes out as 01 02 here, but stands as 02 01 in
    // a request.
    return FormFixture::frame(Code::WriteArticle,
                              {static_cast<uint8_t>(next >> 8), static_cast<uint8_t>(next)});
}

int requestedArticle(const QByteArray& frame) {
    // The number follows the start, code and length bytes. The casts matter where char is signed:
    // 3000 is sent as B8 0B, and a B8 taken as negative would set all the upper bits of the
    // result.
    return static_cast<uint8_t>(frame[3]) | (static_cast<uint8_t>(frame[4]) << 8);
}

uint32_t sentPrice(const QByteArray& frame) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Offset 39 is the sum of 3 leading bytes, 2 for the number, 32 for the name, the byte
        // before the tax index and the tax index itself.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(frame[39 + i])) << (8 * i);
    }
    return v;
}

// A printer on the fake port: each article request is answered once the handler that sent it
// returns, as the serial line does.
class Device {
  public:
    // The hook installed here captures this object's address, so a Device has to stay alive and in
    // place while its fixture sends. It is also why the fixture is declared first in each test.
    explicit Device(FormFixture& f) : f_(f) {
        f_.port.onWrite = [this](const QByteArray& req) {
            const uint8_t code = static_cast<uint8_t>(req[1]);
            const bool article = code == Code::ReadArticle || code == Code::ReadArticleSales ||
                                 code == Code::WriteArticle;
            // An unset answer function, or one that returns nothing, leaves the request
            // unanswered; tests use this to play a silent printer.
            if (article && answer) {
                if (auto reply = answer(req)) {
                    pending_.push_back(*reply);
                }
            }
        };
    }
    // Delivers one waiting reply; false when none waits.
    bool step() {
        if (pending_.empty()) {
            return false;
        }
        const QByteArray reply = pending_.front();
        // The reply is copied and removed before it is delivered, because the delivery can make
        // the form send its next request, and the hook then pushes a new reply onto this same
        // queue.
        pending_.pop_front();
        f_.port.deliver(reply);
        return true;
    }
    // Each delivery may queue a further reply, so the loop follows a chain until the form stops
    // sending or answer returns nothing. An answer that keeps a chain going for ever would keep
    // this from returning.
    void run() {
        while (step()) {
        }
    }
    std::function<std::optional<QByteArray>(const QByteArray&)> answer;

  private:
    FormFixture& f_;
    std::deque<QByteArray> pending_;
};

// Answers the read requests with article k named "A<k>", price k hundreds, tax k mod 9,
// k sold for k tenths.
std::optional<QByteArray> tableDevice(const QByteArray& req) {
    // Article 77, for example, gets the name "A77", a price of 7700 hundredths and tax index 5.
    // Its sales reply says 77 sold for 7 units and 70 hundredths, which is 77 tenths.
    const int k = requestedArticle(req);
    if (static_cast<uint8_t>(req[1]) == Code::ReadArticle) {
        return articleReply(k, "A" + QByteArray::number(k), static_cast<uint8_t>(k % 9),
                            static_cast<uint32_t>(k) * 100);
    }
    return salesReply(k, static_cast<uint32_t>(k), static_cast<uint8_t>((k % 10) * 10),
                      static_cast<uint32_t>(k / 10));
}

// A printer that keeps the articles written to it and answers their reads with what it holds
// (an empty record for one never written). It names the article after the one written, or what
// `next` says; the writes of the articles in `forget` are acknowledged but not kept, once.
struct ArticlePrinter {
    std::map<int, QByteArray> held;  // the 40 payload bytes of each written article
    std::set<int> forget;
    std::function<int(int)> next = [](int k) { return k + 1; };
    std::vector<int> written;  // the articles whose write came, in order
    int reads = 0;
    int salesReads = 0;

    std::optional<QByteArray> operator()(const QByteArray& req) {
        const auto code = static_cast<uint8_t>(req[1]);
        const int k = requestedArticle(req);
        if (code == Code::WriteArticle) {
            written.push_back(k);
            if (forget.erase(k) == 0) {
                held[k] = req.mid(3, 40);
            }
            return writeReply(next(k));
        }
        if (code == Code::ReadArticleSales) {
            ++salesReads;
            return salesReply(k, 0, 0, 0);
        }
        ++reads;
        const auto it = held.find(k);
        return it != held.end() ? FormFixture::frame(Code::ReadArticle, it->second)
                                : FormFixture::articleReadAnswer(req);
    }
};

// Afterwards the record request for article 1 is outstanding and is the only entry in port.writes,
// so tests can deliver a reply for article 1 straight away.
void startRead(FormFixture& f) {
    f.enterServiceMode();
    f.w.btnARead.click();
}

void startWrite(FormFixture& f) {
    f.enterServiceMode();
    // The form opens this button only after a complete read. Enabling it by hand spares the write
    // tests those 6000 exchanges.
    f.w.BtnAWrite.setEnabled(true);
    f.w.BtnAWrite.click();
}

// ---------------------------------------------------------------------------------------------
// The write request.

TEST(ArticlesWriteFrame, RequestForARowIsByteExact) {
    FormFixture f;
    auto& g = f.w.sgArticles;
    // The last three characters come from bytes above 0x7F, so the expected 80e0ea shows that the
    // name is encoded back to code page 1251 and not to UTF-8.
    g.setCell(1, 1, QStringLiteral("Karta ") + fromCp1251(QByteArray("\x80\xE0\xEA")));
    g.setCell(2, 1, QStringLiteral("12,5"));
    g.setCell(3, 1, TaxLetters()[5]);
    // A name longer than the device's 32 bytes is cut to them.
    g.setCell(1, 258, QString(40, QLatin1Char('N')));
    g.setCell(2, 258, QString());
    g.setCell(3, 258, TaxLetters()[8]);

    struct Case {
        int row;
        const char* hex;
    };
    // Each frame is 3 leading bytes, 2 for the number, 32 for the name, a zero byte, the tax
    // index, 4 for the price and the end byte, 44 in all. The length byte 0x28 is 40: what lies
    // between it and the end byte. The price "12,5" is 1250 hundredths, hence e2040000, and the
    // empty price of row 258 gives zeros.
    const Case cases[] = {
        {1,
         "5f8528"
         "0100"
         "4b6172746120"
         "80e0ea"
         "0000000000000000000000000000000000000000000000"
         "00"
         "05"
         "e2040000"
         "0d"},
        {258,
         "5f8528"
         "0201"
         "4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e4e"
         "00"
         "08"
         "00000000"
         "0d"},
    };

    startWrite(f);
    // Naming 258 makes row 258 the second request without sending the rows between. Its two bytes
    // differ and are both nonzero, so a swapped byte order in either direction would show.
    f.port.deliver(writeReply(258));
    ASSERT_EQ(f.port.writes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(f.port.writes[i].toHex(), QByteArray(cases[i].hex)) << "row " << cases[i].row;
        EXPECT_EQ(f.port.writes[i].size(), 44);
    }
}

struct PriceCase {
    const char* locale;
    const char* text;
    std::optional<uint32_t> hundredths;  // nothing: refused as bad data
};

class ArticlesPriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ArticlesPriceTest, PriceCellGivesHundredthsOrStopsTheWrite) {
    const PriceCase& c = GetParam();
    FormFixture f(QByteArray(c.locale) == "comma" ? FixedRegional::comma()
                                                  : FixedRegional::point());
    // The cell has to be filled before the click, since the click builds the request for article 1
    // at once. Nothing answers that request, so an accepted price leaves exactly one write.
    f.w.sgArticles.setCell(2, 1, QString::fromUtf8(c.text));
    startWrite(f);
    if (c.hundredths) {
        ASSERT_EQ(f.port.writes.size(), 1u);
        EXPECT_EQ(sentPrice(f.port.writes[0]), *c.hundredths);
        EXPECT_TRUE(f.dialogs.boxes.empty());
    } else {
        // A refused price must stop the transfer before anything is sent and give the page back to
        // the user, with one box and no entry in the error list.
        EXPECT_TRUE(f.port.writes.empty());
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
        EXPECT_EQ(f.dialogs.boxes[0].text, BadData);
        EXPECT_TRUE(f.w.page.enabled());
    }
    EXPECT_TRUE(f.dialogs.errors.empty());
}

// Worked values: "1,999" is 199.9 hundredths and rounds to 200, "0,125" is 12.5 and goes to 12,
// and "1,5e2" is 150 units or 15000. An exponent passes there with the locale's mark, while "1e3"
// without the mark is refused. "42949672,95" gives 4294967295, the largest 32-bit value, and one
// hundredth more is refused. The index joins the locale in the test name because names within a
// suite must be unique.
INSTANTIATE_TEST_SUITE_P(
    Locales, ArticlesPriceTest,
    ::testing::Values(
        PriceCase{"comma", "12", 1200}, PriceCase{"comma", "12,5", 1250},
        PriceCase{"comma", "0,01", 1}, PriceCase{"comma", "1,999", 200}, PriceCase{"comma", "", 0},
        PriceCase{"comma", "0,125", 12},  // a half to the even
        PriceCase{"comma", "  +7", 700}, PriceCase{"comma", "1,5e2", 15000},
        PriceCase{"comma", "42949672,95", 4294967295u}, PriceCase{"comma", "-5", std::nullopt},
        PriceCase{"comma", "5-", std::nullopt}, PriceCase{"comma", "abc", std::nullopt},
        PriceCase{"comma", "12.5", std::nullopt}, PriceCase{"comma", "1e3", std::nullopt},
        // Hundredths past 32 bits are refused, never sent as their low bits.
        PriceCase{"comma", "42949672,96", std::nullopt},
        PriceCase{"comma", "2147483647", std::nullopt},
        PriceCase{"comma", "2147483648", std::nullopt}, PriceCase{"point", "12", 1200},
        PriceCase{"point", "12.5", 1250}, PriceCase{"point", "0.01", 1},
        PriceCase{"point", "1.999", 200}, PriceCase{"point", "12,5", std::nullopt},
        PriceCase{"point", "-5", std::nullopt}),
    [](const auto& info) { return std::string(info.param.locale) + std::to_string(info.index); });

TEST(ArticlesWriteFrame, PriceWithTheMarkThatIsNoNumberIsReportedAndNothingSent) {
    FormFixture f;
    // Text with the mark twice takes another path than "abc": it lands in the error list, quoted
    // in the message, and not in a box. The page still has to be enabled again.
    f.w.sgArticles.setCell(2, 1, QStringLiteral("1,2,3"));
    startWrite(f);
    EXPECT_TRUE(f.port.writes.empty());
    ASSERT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(f.dialogs.errors[0].contains(QStringLiteral("1,2,3")));
    EXPECT_TRUE(f.w.page.enabled());
}

TEST(ArticlesWriteFrame, TaxCellGivesItsLetterIndexOrZero) {
    const QString Zh = TaxLetters()[5];
    // Only the first character of the cell decides: letter 5 followed by X gives 5, while X
    // followed by letter 5 gives 0. A digit is not taken as an index, so "3" gives 0 too, the same
    // as an empty cell.
    const std::pair<QString, int> cases[] = {
        {QString(), 0},
        {QStringLiteral("Q"), 0},
        {QStringLiteral("3"), 0},
        {TaxLetters()[8], 8},
        {TaxLetters()[3], 3},
        {Zh + QStringLiteral("X"), 5},
        {QStringLiteral("X") + Zh, 0},
    };
    for (const auto& [cell, index] : cases) {
        FormFixture f;
        f.w.sgArticles.setCell(3, 1, cell);
        startWrite(f);
        ASSERT_EQ(f.port.writes.size(), 1u);
        // Byte 38 holds the tax index: 3 leading bytes, 2 for the number, 32 for the name and one
        // more byte come before it.
        EXPECT_EQ(static_cast<uint8_t>(f.port.writes[0][38]), index) << cell.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading.

TEST(ArticlesRead, ClickSendsTheFirstRequestOrRefusesOutsideServiceMode) {
    {
        FormFixture f;
        f.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
        f.w.BtnCom.click();
        // The button is enabled by hand so that the refusal has to come from the click's own check
        // of service mode and not from a disabled button.
        f.w.btnARead.setEnabled(true);
        f.w.btnARead.click();
        EXPECT_TRUE(f.port.writes.empty());
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
        EXPECT_EQ(f.dialogs.boxes[0].text, NotInServiceModeText);
        // The write outside service mode does nothing at all.
        f.w.BtnAWrite.setEnabled(true);
        f.w.BtnAWrite.click();
        EXPECT_TRUE(f.port.writes.empty());
        EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    }
    FormFixture f;
    startRead(f);
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0].toHex(), QByteArray("5f8002"
                                                   "0100"
                                                   "0d"));
    EXPECT_TRUE(f.w.BtnOtkaz.visible());
    EXPECT_FALSE(f.w.page.enabled());
    // A read shows position 1 from its first request, whereas a write starts with the bar at 0.
    EXPECT_EQ(f.w.PBar.position(), 1);
    EXPECT_EQ(f.w.edtStatus.text(), PleaseWaitText);
    EXPECT_FALSE(f.w.BtnAWrite.enabled());
}

TEST(ArticlesRead, NameBytesAreCutAtZeroAndControlBytesDropped) {
    struct Case {
        QByteArray field;
        QString name;
    };
    // A length is passed where the bytes contain a zero, because a QByteArray made from a plain C
    // string would end there. In the third case the line feed is dropped and the text ends at the
    // zero, which leaves "ABCD"; in the first the zero comes at once and the name is empty.
    const Case cases[] = {
        {QByteArray("\0AB", 3), QString()},
        {QByteArray(32, 'N'), QString(32, QLatin1Char('N'))},
        {QByteArray("AB\nCD\0EF", 8), QStringLiteral("ABCD")},
        {QByteArray("\x01Karta\x1F") + QByteArray("\x80\xE0"),
         QStringLiteral("Karta") + fromCp1251(QByteArray("\x80\xE0"))},
    };
    FormFixture f;
    startRead(f);
    for (const Case& c : cases) {
        // A click while the sales request is in flight replaces it: a barrier goes first.
        f.w.btnARead.click();
        // The new request for article 1 goes out only once the barrier is answered, so a record
        // delivered before this would not count as its reply.
        f.answerBarrier();
        f.port.deliver(articleReply(1, c.field, 0, 0));
        EXPECT_EQ(f.w.sgArticles.cell(1, 1), c.name);
    }
}

struct ReadLocaleCase {
    const char* name;
    FixedRegional regional;
    const char* p1200;  // price cells
    const char* p1250;
    const char* p0;
    const char* p7;
    const char* a1250;  // amount cells
    const char* aMax;
};

class ArticlesReadLocaleTest : public ::testing::TestWithParam<ReadLocaleCase> {};

TEST_P(ArticlesReadLocaleTest, PricesAndAmountsFollowTheLocale) {
    const ReadLocaleCase& c = GetParam();
    FormFixture f(c.regional);
    startRead(f);
    const auto& g = f.w.sgArticles;
    // A price without a fraction shows two decimals, 1200 as "12,00" and 0 as "0,00", but 1250 is
    // shown as "12,5" with no padding.
    const std::pair<uint32_t, const char*> prices[] = {
        {1200, c.p1200}, {1250, c.p1250}, {0, c.p0}, {7, c.p7}};
    for (const auto& [hundredths, text] : prices) {
        f.w.btnARead.click();
        f.answerBarrier();
        f.port.deliver(articleReply(1, "X", 8, hundredths));
        EXPECT_EQ(g.cell(2, 1), QLatin1String(text)) << hundredths;
    }
    EXPECT_EQ(g.cell(3, 1), TaxLetters()[8]);

    struct Amount {
        uint8_t hundredths;
        uint32_t units;
        const char* text;
    };
    // Amounts are shown differently from prices: 12 units are "12", not "12,00". The last case is
    // 429496729599 hundredths, which does not fit 32 bits, so the sum has to be formed in a wider
    // type.
    const Amount amounts[] = {
        {0, 12, "12"}, {50, 12, c.a1250}, {0, 0, "0"}, {99, 4294967295u, c.aMax}};
    for (const Amount& a : amounts) {
        f.w.btnARead.click();
        f.answerBarrier();
        // The record reply has to come first: the sales of article 1 are taken only once its
        // record has been answered and the 0x81 request is outstanding.
        f.port.deliver(articleReply(1, "X", 8, 0));
        f.port.deliver(salesReply(1, 4294967295u, a.hundredths, a.units));
        EXPECT_EQ(g.cell(5, 1), QLatin1String(a.text)) << a.units;
        EXPECT_EQ(g.cell(4, 1), QStringLiteral("4294967295"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ArticlesReadLocaleTest,
    ::testing::Values(ReadLocaleCase{"comma", FixedRegional::comma(), "12,00", "12,5", "0,00",
                                     "0,07", "12,5", "4294967295,99"},
                      ReadLocaleCase{"point", FixedRegional::point(), "12.00", "12.5", "0.00",
                                     "0.07", "12.5", "4294967295.99"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArticlesRead, TaxIndexPastTheLettersShowsNoLetter) {
    FormFixture f;
    startRead(f);
    // The letters used here run up to index 8, so 9 is the first index without one, and 255 is the
    // largest a byte can hold. Such an index leaves only the tax cell empty; the name of the same
    // reply is still stored.
    for (const uint8_t index : {9, 255}) {
        f.w.btnARead.click();
        f.answerBarrier();
        f.port.deliver(articleReply(1, "X", index, 100));
        EXPECT_EQ(f.w.sgArticles.cell(3, 1), QString()) << int(index);
        EXPECT_EQ(f.w.sgArticles.cell(1, 1), QStringLiteral("X"));
    }
}

// A reply shorter than its record reads the fields it does not carry as zero, never as its end
// byte: a price cut after its first byte is that byte alone.
TEST(ArticlesRead, ShortReplyReadsMissingFieldsAsZero) {
    FormFixture f;
    startRead(f);
    QByteArray reply = articleReply(1, "X", 1, 0x04030201);
    // Of the 40 payload bytes the first 37 are kept: number, name, spare byte, tax index and the
    // lowest price byte, 01. That is one hundredth, "0,01". If the end byte 0D were read as the
    // next price byte, the value would be 0x0D01, or 3329 hundredths.
    reply = FormFixture::frame(Code::ReadArticle, reply.mid(3, 37));
    f.port.deliver(reply);
    EXPECT_EQ(f.w.sgArticles.cell(2, 1), QStringLiteral("0,01"));
    // After the number only one byte of the quantity is present, so 5 are sold and the whole
    // amount reads as zero.
    f.port.deliver(FormFixture::frame(Code::ReadArticleSales, le16(1) + QByteArray(1, '\x05')));
    EXPECT_EQ(f.w.sgArticles.cell(4, 1), QStringLiteral("5"));
    EXPECT_EQ(f.w.sgArticles.cell(5, 1), QStringLiteral("0"));
}

TEST(ArticlesRead, EachReplySendsTheNextRequestOfTheChain) {
    FormFixture f;
    startRead(f);
    // The log is emptied so that the entries below are just the requests the two replies set off.
    f.port.writes.clear();
    f.port.deliver(articleReply(1, "X", 0, 0));
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0].toHex(), QByteArray("5f8102"
                                                   "0100"
                                                   "0d"));
    EXPECT_FALSE(f.w.BtnAWrite.enabled()) << "only the whole read opens the write";
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(salesReply(1, 5, 0, 1));
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[1].toHex(), QByteArray("5f8002"
                                                   "0200"
                                                   "0d"));
    EXPECT_EQ(f.w.sgArticles.cell(4, 1), QStringLiteral("5"));
}

// Only the answer to the request outstanding (article 1, its record first) is taken: a reply
// naming another article, inside the table or not, or the sales of article 1, is discarded and
// leaves the request waiting for its own answer.
TEST(ArticlesRead, RepliesNamingAnotherArticleAreDiscarded) {
    struct Case {
        const char* what;
        QByteArray reply;
    };
    // The last case carries the single byte 01. Filled up with a zero it would read as article 1,
    // the very one awaited, so a number that is cut short must be refused by its length and not
    // padded like the other fields.
    const Case cases[] = {
        {"0x80 for 7", articleReply(7, "X", 1, 100)},
        {"0x80 for 3001", articleReply(3001, "X", 1, 100)},
        {"0x80 for 65535", articleReply(65535, "X", 1, 100)},
        {"0x80 for 0", articleReply(0, "X", 1, 100)},
        {"0x81 for 1", salesReply(1, 1, 1, 1)},
        {"0x81 for 3001", salesReply(3001, 1, 1, 1)},
        {"0x80 without its number", FormFixture::frame(Code::ReadArticle, QByteArray(1, '\x01'))},
    };
    for (const Case& c : cases) {
        FormFixture f;
        startRead(f);
        f.port.writes.clear();
        const QString row7 = f.w.sgArticles.cell(1, 7);
        f.port.deliver(c.reply);
        EXPECT_TRUE(f.port.writes.empty()) << c.what;
        EXPECT_EQ(f.w.sgArticles.cell(1, 7), row7) << c.what;
        EXPECT_EQ(f.w.sgArticles.cell(0, 0), QStringLiteral("Broj")) << c.what;
        EXPECT_FALSE(f.w.page.enabled()) << c.what;
        // The running timer shows that the discarded reply did not end the wait: the request can
        // still time out and be sent again.
        EXPECT_TRUE(f.form.engine.replyTimer().isEnabled()) << c.what;
        EXPECT_EQ(f.form.engine.DiscardedReplies, 1) << c.what;
        f.port.deliver(articleReply(1, "Prva", 1, 100));
        ASSERT_EQ(f.port.writes.size(), 1u) << c.what;
        EXPECT_EQ(f.w.sgArticles.cell(1, 1), QStringLiteral("Prva")) << c.what;
    }
}

TEST(ArticlesRead, FullReadIs6000ExchangesAndEndsOnRowOne) {
    FormFixture f;
    Device device(f);
    std::map<int, int> progressAfter;  // progress shown while article k's reply was the last
    // The bar is sampled when the record of article k is requested and filed under k - 1, because
    // at that moment the reply for k - 1 was the last one handled.
    device.answer = [&](const QByteArray& req) {
        if (static_cast<uint8_t>(req[1]) == Code::ReadArticle) {
            progressAfter[requestedArticle(req) - 1] = f.w.PBar.position();
        }
        return tableDevice(req);
    };
    // The selection starts away from row 1, so that ending there shows a move made by the read.
    f.w.sgArticles.select(4, 77);
    startRead(f);
    device.run();

    const auto& writes = f.port.writes;
    ASSERT_EQ(writes.size(), 6000u);
    // Two requests go out per article, so entry i belongs to article i / 2 + 1: entry 4321 is odd
    // and is the sales request for article 2161.
    for (const size_t i : {size_t(0), size_t(1), size_t(2), size_t(4321), size_t(5999)}) {
        const uint8_t code = i % 2 == 0 ? Code::ReadArticle : Code::ReadArticleSales;
        EXPECT_EQ(writes[i], request(code, int(i / 2) + 1)) << i;
    }
    const auto& g = f.w.sgArticles;
    for (const int r : {1, 2, 1500, 2999, 3000}) {
        EXPECT_EQ(g.cell(0, r), QString::number(r));
        EXPECT_EQ(g.cell(1, r), QStringLiteral("A%1").arg(r));
        EXPECT_EQ(g.cell(2, r), QStringLiteral("%1,00").arg(r));
        EXPECT_EQ(g.cell(3, r), TaxLetters()[size_t(r % 9)]);
        EXPECT_EQ(g.cell(4, r), QString::number(r));
        // The amount is in hundredths: row 2999 has 299 units and 90 hundredths, which makes 29990
        // and is shown as "299,9".
        const int amount = (r / 10) * 100 + (r % 10) * 10;
        EXPECT_EQ(g.cell(5, r), FloatToStr(amount / 100.0, QLatin1Char(',')));
    }
    // After article k the bar stands at k div 192 + 1: 191 still gives 1, 192 gives 2, and 2999
    // gives 15 + 1 = 16. At the end it returns to 0.
    EXPECT_EQ(progressAfter[1], 1);
    EXPECT_EQ(progressAfter[191], 1);
    EXPECT_EQ(progressAfter[192], 2);
    EXPECT_EQ(progressAfter[2999], 16);
    EXPECT_EQ(f.w.PBar.position(), 0);

    EXPECT_EQ(f.w.edtStatus.text(), ReadDoneText);
    EXPECT_FALSE(f.w.BtnOtkaz.visible());
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.w.BtnAWrite.enabled());
    EXPECT_EQ(g.selectedRow(), 1);
    EXPECT_EQ(g.selectedCol(), 1);
    EXPECT_EQ(f.w.edtArticleName.text(), QStringLiteral("A1"));
    EXPECT_EQ(f.w.edtAPrice.text(), QStringLiteral("1,00"));
    EXPECT_EQ(f.w.cbATG.index(), 1);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.dialogs.errors.empty());
}

TEST(ArticlesRead, CancelStopsTheChainAndKeepsWhatWasRead) {
    FormFixture f;
    Device device(f);
    device.answer = tableDevice;
    startRead(f);
    // Ten replies are two for each of five articles, so the click below falls between two
    // articles.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(device.step());
    }
    // Articles 1 to 5 are read; the 0x80 request for 6 is outstanding.
    f.w.BtnOtkaz.click();
    EXPECT_FALSE(f.w.BtnOtkaz.visible());
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.w.BtnAWrite.enabled()) << "an unfinished read opens no write";
    EXPECT_EQ(f.w.edtStatus.text(),
              QStringLiteral("Procitano 5 od 3000. Upis je moguc tek posle celog citanja."));
    const size_t sent = f.port.writes.size();
    device.run();  // the reply for 6 arrives and is thrown away
    EXPECT_EQ(f.port.writes.size(), sent);
    EXPECT_EQ(f.w.sgArticles.cell(1, 5), QStringLiteral("A5"));
    EXPECT_EQ(f.w.sgArticles.cell(1, 6), QString());
    // Time passes to show that the cancelled request is neither sent again nor reported as
    // unanswered.
    f.clock.advance(30000);
    EXPECT_EQ(f.port.writes.size(), sent);
    EXPECT_TRUE(f.dialogs.boxes.empty());

    // A new click starts again from article 1, behind a barrier: the answer to 6 was owed.
    device.answer = nullptr;
    // With Device silenced, the barrier is answered only by the explicit call below, which makes
    // the order visible: first the barrier alone, then the request for article 1.
    f.port.writes.clear();
    f.w.btnARead.click();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], request(Code::ReadArticle, 3000)) << "the barrier";
    EXPECT_TRUE(f.answerBarrier());
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[1], request(Code::ReadArticle, 1));
}

// ---------------------------------------------------------------------------------------------
// Writing, led by the device.

TEST(ArticlesWrite, ClickSendsArticleOneAndShowsCancel) {
    FormFixture f;
    startWrite(f);
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(requestedArticle(f.port.writes[0]), 1);
    EXPECT_TRUE(f.w.BtnOtkaz.visible());
    EXPECT_FALSE(f.w.page.enabled());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.w.edtStatus.text(), InServiceModeText);
}

TEST(ArticlesWrite, DeviceNamesEachNextArticle) {
    struct Case {
        const char* what;
        std::vector<int> named;  // the device's answers, in order
        std::vector<int> sent;   // the articles the program sends
    };
    const Case cases[] = {
        {"ends after one", {3001}, {1}},
        {"jumps ahead", {5, 3000, 65535}, {1, 5, 3000}},
    };
    for (const Case& c : cases) {
        FormFixture f;
        Device device(f);
        size_t next = 0;
        ArticlePrinter printer;
        printer.next = [&](int) { return c.named[next++]; };
        device.answer = std::ref(printer);
        f.w.sgArticles.select(3, 40);
        startWrite(f);
        device.run();
        EXPECT_EQ(printer.written, c.sent) << c.what;
        EXPECT_EQ(printer.reads, ArticleCount) << c.what << ": every article is read back";
        EXPECT_EQ(f.w.edtStatus.text(), WriteDone) << c.what;
        EXPECT_FALSE(f.w.BtnOtkaz.visible()) << c.what;
        EXPECT_EQ(f.w.PBar.position(), 0) << c.what;
        EXPECT_TRUE(f.w.page.enabled()) << c.what;
        EXPECT_EQ(f.w.sgArticles.selectedRow(), 1) << c.what;
        EXPECT_EQ(f.w.sgArticles.selectedCol(), 1) << c.what;
    }
}

TEST(ArticlesWrite, FullWriteSendsEveryRowAndLeavesTheGridAlone) {
    FormFixture f;
    Device device(f);
    std::map<int, int> progressWhenSent;
    ArticlePrinter printer;
    device.answer = [&](const QByteArray& req) -> std::optional<QByteArray> {
        if (static_cast<uint8_t>(req[1]) == Code::WriteArticle) {
            progressWhenSent[requestedArticle(req)] = f.w.PBar.position();
        }
        return printer(req);
    };
    f.w.sgArticles.setCell(1, 2999, QStringLiteral("Poslednja"));
    f.w.sgArticles.setCell(2, 2999, QStringLiteral("3,5"));
    startWrite(f);
    device.run();
    ASSERT_EQ(f.port.writes.size(), 6000u) << "3000 writes, then 3000 reads back";
    for (int k = 1; k <= 3000; ++k) {
        ASSERT_EQ(requestedArticle(f.port.writes[size_t(k - 1)]), k);
    }
    EXPECT_EQ(f.port.writes[2998].mid(5, 9), QByteArray("Poslednja"));
    EXPECT_EQ(sentPrice(f.port.writes[2998]), 350u);
    // The bar shows the article sent last: n div 192 + 1.
    // Each article goes out before its reply's bar is set, so it sees the bar of the one before.
    EXPECT_EQ(progressWhenSent[2], 0);
    EXPECT_EQ(progressWhenSent[192], 1);
    EXPECT_EQ(progressWhenSent[193], 2);
    EXPECT_EQ(f.w.sgArticles.cell(2, 2999), QStringLiteral("3,5"));
    EXPECT_EQ(f.w.sgArticles.cell(1, 1), QString());
    EXPECT_EQ(f.w.edtStatus.text(), WriteDone);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST(ArticlesWrite, BadDataStopsTheWriteAtItsRow) {
    FormFixture f;
    Device device(f);
    device.answer = [](const QByteArray& req) -> std::optional<QByteArray> {
        return writeReply(requestedArticle(req) + 1);
    };
    // Rows 1 and 2 are empty but valid, so two requests go out. The price of row 3 is looked at
    // only when the reply to article 2 names 3, and the write stops there.
    f.w.sgArticles.setCell(2, 3, QStringLiteral("abc"));
    startWrite(f);
    device.run();
    ASSERT_EQ(f.port.writes.size(), 2u);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
    EXPECT_EQ(f.dialogs.boxes[0].text, BadData);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.form.engine.AwaitingReply());

    // A price with the mark that is no number goes to the error report instead.
    FormFixture g;
    Device second(g);
    // The function captures nothing of the first fixture, so its copy can serve the second one.
    second.answer = device.answer;
    g.w.sgArticles.setCell(2, 2, QStringLiteral("1,,2"));
    startWrite(g);
    second.run();
    EXPECT_EQ(g.port.writes.size(), 1u);
    EXPECT_EQ(g.dialogs.errors.size(), 1u);
    EXPECT_TRUE(g.w.page.enabled());
}

// A write stopped by bad data looks stopped: the bar back at 0, the cancel button hidden, the
// status line naming the row; whether the first article or a later one is the bad one.
TEST(ArticlesWrite, AWriteStoppedByBadDataLooksStopped) {
    // With 1 the write stops before anything is sent, so the tidying up must not depend on a reply
    // having arrived. With 2500 the bar has already moved, to 2499 div 192 + 1 = 14, and has to
    // come back to 0.
    for (const int bad : {1, 3, 2500}) {
        FormFixture f;
        Device device(f);
        device.answer = [](const QByteArray& req) -> std::optional<QByteArray> {
            return writeReply(requestedArticle(req) + 1);
        };
        f.w.sgArticles.setCell(2, bad, QStringLiteral("-5"));
        startWrite(f);
        device.run();
        ASSERT_EQ(f.dialogs.boxes.size(), 1u) << bad;
        EXPECT_EQ(f.dialogs.boxes[0].text, BadData) << bad;
        EXPECT_EQ(f.port.writes.size(), static_cast<size_t>(bad - 1)) << bad;
        EXPECT_EQ(f.w.PBar.position(), 0) << bad;
        EXPECT_FALSE(f.w.BtnOtkaz.visible()) << bad;
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Upis je prekinut kod artikla %1.").arg(bad))
            << bad;
        EXPECT_EQ(f.w.sgArticles.selectedRow(), bad) << bad;
    }
}

TEST(ArticlesWrite, TheRowWithTheBadPriceBecomesTheCurrentOne) {
    FormFixture f;
    Device device(f);
    device.answer = [](const QByteArray& req) -> std::optional<QByteArray> {
        return writeReply(requestedArticle(req) + 1);
    };
    auto& g = f.w.sgArticles;
    g.setCell(1, 2500, QStringLiteral("Mesecna"));
    // The fixture's default locale uses the comma, so a point makes this price bad data. The text
    // must reach the edit field unchanged for the user to correct it.
    g.setCell(2, 2500, QStringLiteral("12.5"));
    g.setCell(3, 2500, TaxLetters()[4]);
    startWrite(f);
    device.run();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, BadData);
    EXPECT_EQ(g.selectedRow(), 2500);
    // Column 2 is the price, so the selection lands on the cell at fault and not just on its row.
    EXPECT_EQ(g.selectedCol(), 2);
    EXPECT_EQ(f.w.edtArticleName.text(), QStringLiteral("Mesecna"));
    EXPECT_EQ(f.w.edtAPrice.text(), QStringLiteral("12.5"));
    EXPECT_EQ(f.w.cbATG.index(), 4);
    EXPECT_EQ(f.port.writes.size(), 2499u);
}

// Article n is answered by a reply naming n (the printer asks for it again) or a later one; a
// reply naming an earlier article, or too short to name one, is no answer: the request is sent
// again and, if nothing answers it, given up with the no-reply box; success is never shown.
TEST(ArticlesWrite, ReplyNamingAnEarlierArticleIsNoAnswer) {
    FormFixture f;
    startWrite(f);
    // This moves the write on to article 2, which makes 1 an earlier article for the replies
    // below.
    f.port.deliver(writeReply(2));
    ASSERT_EQ(requestedArticle(f.port.lastWrite()), 2);
    f.port.writes.clear();
    // The second reply holds only 0B, the high byte. With a zero in place of the missing byte it
    // would name article 2816, a valid later one, and the write would jump there; so its length
    // has to be checked.
    for (const QByteArray& reply :
         {writeReply(1), FormFixture::frame(Code::WriteArticle, {0x0B})}) {
        f.port.deliver(reply);
        EXPECT_TRUE(f.port.writes.empty());
        EXPECT_FALSE(f.w.page.enabled());
    }
    f.clock.advance(TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(requestedArticle(f.port.writes[0]), 2) << "re-sent";
    // The first timeout has used one re-send. Two more follow, and the last timeout gives up, so
    // one request takes four timeouts in all.
    f.clock.advance(3 * TransactionEngine::ReplyTimeoutMs);
    EXPECT_NE(f.w.edtStatus.text(), WriteDone);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!!"));
    EXPECT_TRUE(f.w.page.enabled());
}

// The printer naming the same article again is honoured and the article re-sent at once, up to
// three asks in a row; a fourth stops the write with a box naming the article.
TEST(ArticlesWrite, PrinterAskingAgainIsHonouredUpToThreeTimes) {
    struct Case {
        int article;  // the article asked for again
        int asks;     // how often in a row the printer asks for it
        bool stopped;
    };
    const Case cases[] = {
        {1, 2, false}, {1, 3, false}, {1, 4, true}, {5, 2, false}, {5, 3, false}, {5, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "article " << c.article << ", " << c.asks << " asks");
        FormFixture f;
        auto& g = f.w.sgArticles;
        for (int row = 1; row <= 6; ++row) {
            g.setCell(1, row, QStringLiteral("Artikal %1").arg(row));
            g.setCell(2, row, QStringLiteral("1"));
            g.setCell(3, row, TaxLetters()[1]);
        }
        startWrite(f);
        for (int n = 2; n <= c.article; ++n) {
            f.port.deliver(writeReply(n));
        }
        // The click (or the reply to the article before) was the first ask.
        // An answer repeating the one before may be the line's copy: the re-send goes behind a
        // barrier.
        for (int ask = 2; ask <= c.asks; ++ask) {
            f.port.writes.clear();
            f.port.deliver(writeReply(c.article));
            const bool barrier = f.answerBarrier();
            if (ask <= ArticlesTransfer::MostAsksPerArticle) {
                EXPECT_TRUE(barrier) << "ask " << ask;
                ASSERT_EQ(f.port.writes.size(), 2u) << "ask " << ask;
                EXPECT_EQ(requestedArticle(f.port.writes[1]), c.article);
                EXPECT_EQ(f.port.writes[1].mid(5, 9),
                          QByteArray("Artikal ") + QByteArray::number(c.article));
            } else {
                EXPECT_TRUE(f.port.writes.empty());
            }
        }
        if (c.stopped) {
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(
                f.dialogs.boxes[0].text,
                QStringLiteral("Kasa ponovo trazi artikal %1; upis je prekinut.").arg(c.article));
            EXPECT_TRUE(f.w.page.enabled());
            EXPECT_FALSE(f.form.engine.AwaitingReply());
            EXPECT_NE(f.w.edtStatus.text(), WriteDone);
            f.clock.advance(30000);
            EXPECT_TRUE(f.port.writes.empty());
            continue;
        }
        // The printer moves on: the write goes on and ends, and the printer holds what was
        // asked.
        f.port.deliver(writeReply(c.article + 1));
        f.answerBarrier();
        EXPECT_EQ(requestedArticle(f.port.lastWrite()), c.article + 1);
        f.port.deliver(writeReply(3001));
        for (int k = 1; k <= ArticleCount; ++k) {
            f.answerBarrier();
            ASSERT_EQ(f.port.lastWrite(), request(Code::ReadArticle, k));
            f.port.deliver(FormFixture::frame(Code::ReadArticle,
                                              *articleWritePayload(g, k, QLatin1Char(','))));
        }
        EXPECT_EQ(f.w.edtStatus.text(), WriteDone);
        EXPECT_TRUE(f.dialogs.boxes.empty());
    }
}

// A reply naming article 0 stops the write: nothing more is sent and success is not shown.
// Article 0 is no article (row 0 is the header): a reply naming it answers nothing, so the
// request is re-sent and finally given up rather than a header row written.
TEST(ArticlesWrite, ReplyNamingArticleZeroAnswersNothing) {
    FormFixture f;
    startWrite(f);
    // Article 2 is made the outstanding request first, so the re-sends below can be told apart
    // from the click's own request for article 1.
    f.port.deliver(writeReply(2));
    f.port.writes.clear();
    f.port.deliver(writeReply(0));
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.form.engine.AwaitingReply());
    EXPECT_NE(f.w.edtStatus.text(), WriteDone);
    // This is long enough for the three re-sends and the final timeout. The reply naming 0 neither
    // counts as an answer nor ends the wait, so the no-reply box is what finally appears.
    f.clock.advance(20000);
    EXPECT_EQ(f.port.writes.size(), 3u) << "three re-sends of article 2";
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text,
              QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke."));
}

// ---------------------------------------------------------------------------------------------
// The read-back of a write.

// Every row asks for an article of its own: "A<k>", price k, tax letter k mod 9.
void fillGrid(FormFixture& f) {
    Grid& g = f.w.sgArticles;
    for (int k = 1; k <= ArticleCount; ++k) {
        g.setCell(1, k, QStringLiteral("A%1").arg(k));
        g.setCell(2, k, QString::number(k));
        g.setCell(3, k, TaxLetters()[size_t(k % 9)]);
    }
}

void expectGridAsAsked(const FormFixture& f) {
    const Grid& g = f.w.sgArticles;
    for (int k = 1; k <= ArticleCount; ++k) {
        ASSERT_EQ(g.cell(1, k), QStringLiteral("A%1").arg(k)) << "row " << k;
        ASSERT_EQ(g.cell(2, k), QString::number(k)) << "row " << k;
        ASSERT_EQ(g.cell(3, k), TaxLetters()[size_t(k % 9)]) << "row " << k;
    }
}

struct ReadBackCase {
    const char* what;
    std::set<int> forget;
    std::function<int(int)> next;  // the article the printer names after k
    QString box;                   // empty: success
};

class ArticlesReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

// Success only when the printer holds every article as asked at the click; otherwise the box
// names the articles it does not hold, the grid keeps what was asked (the read-back fills
// nothing) and a second click writes it again.
TEST_P(ArticlesReadBackTest, NamesTheArticlesThePrinterDoesNotHold) {
    const ReadBackCase& c = GetParam();
    FormFixture f;
    Device device(f);
    ArticlePrinter printer;
    printer.forget = c.forget;
    printer.next = c.next;
    device.answer = std::ref(printer);
    fillGrid(f);
    startWrite(f);
    std::vector<TransferOutcome> outcomes;
    f.form.engine.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
    device.run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(printer.salesReads, 0) << "the read-back reads no sales";
    EXPECT_EQ(printer.reads, ArticleCount);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.w.BtnOtkaz.visible());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_TRUE(f.w.BtnAWrite.enabled());
    expectGridAsAsked(f);
    if (c.box.isEmpty()) {
        EXPECT_EQ(outcomes[0], TransferOutcome::Succeeded);
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_EQ(f.w.edtStatus.text(), WriteDone);
        return;
    }
    EXPECT_EQ(outcomes[0], TransferOutcome::Failed);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
    EXPECT_EQ(f.dialogs.boxes[0].text, c.box);
    EXPECT_NE(f.w.edtStatus.text(), WriteDone);

    // The second click repeats the write, and this time the printer keeps it all.
    printer.next = [](int k) { return k + 1; };
    f.dialogs.boxes.clear();
    f.w.BtnAWrite.click();
    device.run();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], TransferOutcome::Succeeded);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), WriteDone);
    for (int k = 1; k <= ArticleCount; ++k) {
        ASSERT_EQ(printer.held[k], *articleWritePayload(f.w.sgArticles, k, QLatin1Char(',')))
            << "article " << k;
    }
}

std::set<int> numbersFromTo(int from, int to) {
    std::set<int> numbers;
    for (int k = from; k <= to; ++k) {
        numbers.insert(k);
    }
    return numbers;
}

int following(int k) {
    return k + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Printers, ArticlesReadBackTest,
    ::testing::Values(ReadBackCase{"all_held", {}, following, {}},
                      ReadBackCase{"one_forgotten",
                                   {300},
                                   following,
                                   QStringLiteral("Artikal 300 nije upisan u kasu.")},
                      ReadBackCase{"three_forgotten",
                                   {9, 12, 300},
                                   following,
                                   QStringLiteral("Artikli 9, 12 i 300 nisu upisani u kasu.")},
                      ReadBackCase{"first_and_last_forgotten",
                                   {1, 3000},
                                   following,
                                   QStringLiteral("Artikli 1 i 3000 nisu upisani u kasu.")},
                      ReadBackCase{"a_run_forgotten", numbersFromTo(2, 2499), following,
                                   QStringLiteral("Artikli 2-2499 nisu upisani u kasu.")},
                      ReadBackCase{"led_past_two_articles",
                                   {},
                                   [](int k) { return k == 40 ? 43 : k + 1; },
                                   QStringLiteral("Artikli 41 i 42 nisu upisani u kasu.")},
                      ReadBackCase{"led_to_the_end",
                                   {},
                                   [](int k) { return k == 2997 ? 3001 : k + 1; },
                                   QStringLiteral("Artikli 2998-3000 nisu upisani u kasu.")}),
    [](const auto& info) { return std::string(info.param.what); });

// The read-back is a phase of its own: the bar starts again at 1 and counts to 16 over the
// 3000 reads, under its own status text.
TEST(ArticlesReadBack, IsAPhaseOfItsOwnOnTheBar) {
    FormFixture f;
    Device device(f);
    ArticlePrinter printer;
    std::map<int, int> barWhenRead;
    std::set<QString> statuses;
    device.answer = [&](const QByteArray& req) -> std::optional<QByteArray> {
        if (static_cast<uint8_t>(req[1]) == Code::ReadArticle) {
            barWhenRead[requestedArticle(req)] = f.w.PBar.position();
            statuses.insert(f.w.edtStatus.text());
        }
        return printer(req);
    };
    startWrite(f);
    device.run();
    EXPECT_EQ(barWhenRead[1], 1);
    EXPECT_EQ(barWhenRead[192], 1);
    EXPECT_EQ(barWhenRead[193], 2);
    EXPECT_EQ(barWhenRead[3000], 16);
    EXPECT_EQ(statuses, std::set<QString>{QStringLiteral("Provera upisa u toku...")});
    EXPECT_EQ(f.w.edtStatus.text(), WriteDone);
}

// "Prekini" during the read-back, or a read-back the printer stops answering, leaves the write
// unverified: a box says so, success is neither shown nor reported, the grid keeps what was
// asked, and the next click writes again.
TEST(ArticlesReadBack, AReadBackThatEndsEarlyLeavesTheWriteUnverified) {
    enum class End { Cancel, NoReply };
    for (const End end : {End::Cancel, End::NoReply}) {
        SCOPED_TRACE(end == End::Cancel ? "cancelled" : "not answered");
        FormFixture f;
        Device device(f);
        ArticlePrinter printer;
        device.answer = std::ref(printer);
        fillGrid(f);
        startWrite(f);
        std::vector<TransferOutcome> outcomes;
        f.form.engine.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
        while (printer.reads < 500 && device.step()) {
        }
        // Articles 1 to 499 are compared; the read of 500 is outstanding.
        ASSERT_EQ(printer.reads, 500);
        EXPECT_TRUE(f.w.BtnOtkaz.visible());
        if (end == End::Cancel) {
            f.w.BtnOtkaz.click();
        } else {
            device.answer = nullptr;
            f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0],
                  end == End::Cancel ? TransferOutcome::Cancelled : TransferOutcome::NoReply);
        const QString unverified = QStringLiteral(
            "Upis artikala nije proveren: provera je prekinuta kod artikla 500. Ponovite upis u "
            "kasu.");
        ASSERT_FALSE(f.dialogs.boxes.empty());
        EXPECT_EQ(f.dialogs.boxes.back().caption, NoticeCaption);
        EXPECT_EQ(f.dialogs.boxes.back().text, unverified);
        EXPECT_EQ(f.w.edtStatus.text(), unverified);
        EXPECT_FALSE(f.w.BtnOtkaz.visible());
        EXPECT_EQ(f.w.PBar.position(), 0);
        EXPECT_TRUE(f.w.page.enabled());
        EXPECT_TRUE(f.w.BtnAWrite.enabled());
        device.run();  // a late answer changes nothing
        expectGridAsAsked(f);
        f.clock.advance(30000);
        EXPECT_NE(f.w.edtStatus.text(), WriteDone);

        // The next click writes article 1 again, behind a barrier: an answer may still be owed.
        f.port.writes.clear();
        device.answer = nullptr;
        f.w.BtnAWrite.click();
        f.answerBarrier();
        EXPECT_EQ(static_cast<uint8_t>(f.port.lastWrite()[1]), Code::WriteArticle);
        EXPECT_EQ(requestedArticle(f.port.lastWrite()), 1);
    }
}

// The write sends and compares the grid as it was at the click: a row changed during the write
// changes neither, and a row the printer led the write past is judged by the click's contents
// even when they could not have been sent.
TEST(ArticlesReadBack, TheClickDecidesWhatIsWrittenAndCompared) {
    FormFixture f;
    Device device(f);
    ArticlePrinter printer;
    printer.next = [](int k) { return k == 2 ? 4 : k + 1; };
    device.answer = std::ref(printer);
    fillGrid(f);
    f.w.sgArticles.setCell(2, 3, QStringLiteral("abc"));
    startWrite(f);
    f.w.sgArticles.setCell(1, 5, QStringLiteral("Kasnije"));
    device.run();
    EXPECT_EQ(printer.held[5].mid(2, 2), QByteArray("A5"));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Artikal 3 nije upisan u kasu."));
    EXPECT_TRUE(f.dialogs.errors.empty());
}

// What an article reply must hold to count as the article asked for.
TEST(ArticlesReadBack, AReplyHoldsTheArticleWhenNameLetterAndPriceAreTheOnesAsked) {
    FormFixture f;
    Grid& g = f.w.sgArticles;
    g.setCell(1, 7, QStringLiteral("Karta"));
    g.setCell(2, 7, QStringLiteral("12,5"));
    g.setCell(3, 7, TaxLetters()[4]);
    AskedArticles asked;
    asked.take(g, QLatin1Char(','));
    const QByteArray held = *articleWritePayload(g, 7, QLatin1Char(','));
    struct Case {
        const char* what;
        QByteArray reply;
        bool holds;
    };
    const auto with = [&](int offset, const QByteArray& bytes) {
        QByteArray payload = held;
        payload.replace(offset, bytes.size(), bytes);
        return FormFixture::frame(Code::ReadArticle, payload);
    };
    const Case cases[] = {
        {"as written", FormFixture::frame(Code::ReadArticle, held), true},
        {"bytes after the name's end", with(7, QByteArray("\0junk")), true},
        {"the spare byte set", with(34, QByteArray("\x7e")), true},
        {"another name", with(2, QByteArray("Kartx")), false},
        {"a longer name", with(7, QByteArray("X")), false},
        {"another letter", with(35, QByteArray("\x05")), false},
        {"another price", with(36, le32(1251)), false},
        {"the price cut short", FormFixture::frame(Code::ReadArticle, held.left(37)), false},
    };
    for (const Case& c : cases) {
        ReceiveBuffer rx;
        rx.assign(std::span(reinterpret_cast<const uint8_t*>(c.reply.constData()),
                            static_cast<size_t>(c.reply.size())));
        EXPECT_EQ(asked.held(7, rx), c.holds) << c.what;
    }
}

}  // namespace
}  // namespace tarvik::testing
