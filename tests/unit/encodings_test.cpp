/*
 * Checks the conversions between the printer's payload bytes and the values and texts the program
 * works with: little-endian numbers, BCD dates and times, amounts, tax letters, digit blocks and
 * Windows-1251 text. The tests are mostly tables of input and expected result, with round trips
 * where a conversion has an inverse. Faulty BCD dates and unknown tax letters give fixed
 * replacements, whereas number text that cannot be read gives no value. The decimal mark is always
 * passed in, and a separate test shows that the process locale has no say in it.
 */
#include "link/encodings.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <clocale>
#include <string>
#include <vector>

#include "link/cp1251.h"

namespace tarvik {
namespace {

// A receive buffer holding the given payload at payload offset 0.
ReceiveBuffer withPayload(std::initializer_list<uint8_t> payload) {
    ReceiveBuffer rx;
    // Payload offset 0 is stored at element 4. The readers take the offset plus three, so a reader
    // called with 3 starts at this element.
    int element = 4;
    for (const uint8_t b : payload) {
        rx.set(element++, b);
    }
    return rx;
}

// Numbers are stored low byte first, so 0x34, 0x12 gives 0x1234. A total is one byte of hundredths
// followed by a four-byte whole part: from position 7, 0x32 is 50 and 0x10, 0x27, 0, 0 is 10000,
// together 1000050 hundredths. The product needs 64 bits, as the largest whole part shows.
TEST(Encodings, BufferReadersAddressPayloadOffsetPlusThree) {
    const ReceiveBuffer rx = withPayload({0x34, 0x12, 0xFF, 0xFF, 0x32, 0x10, 0x27, 0x00, 0x00});
    EXPECT_EQ(bytes2int(rx, 3), 0x1234);
    EXPECT_EQ(bytes2long(rx, 3), 0xFFFF1234u);
    EXPECT_EQ(bytes2ttl(rx, 7), 10000u * 100 + 50) << "ten thousand and a half";
    const ReceiveBuffer big = withPayload({0x63, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(bytes2ttl(big, 3), 4294967295ull * 100 + 99) << "no wrap past 32 bits";
    EXPECT_EQ(bytes2date(withPayload({0x05, 0x0C, 0x07}), 3), QStringLiteral("5.12.7"));
    // The minute comes before the hour in the payload, and neither number is padded: 7 and 14 give
    // "14:7".
    EXPECT_EQ(bytes2time(withPayload({0x07, 0x0E}), 3), QStringLiteral("14:7"));
    EXPECT_EQ(bytes2long(rx, 300), 0u) << "reads outside the buffer give zero";
}

// The value is high nibble times ten plus low nibble even for nibbles above 9: 0x1A is 10 + 10 =
// 20 and 0xFF is 150 + 15 = 165. Callers must therefore check ranges themselves.
TEST(Encodings, BcdByteValueDoesNotCheckDigits) {
    EXPECT_EQ(bcdValue(0x00), 0);
    EXPECT_EQ(bcdValue(0x99), 99);
    EXPECT_EQ(bcdValue(0x1A), 20);
    EXPECT_EQ(bcdValue(0xFF), 165);
    EXPECT_EQ(toBcd(26), 0x26);
}

TEST(Encodings, DecodeBcdDate) {
    struct Case {
        uint8_t d, m, y;
        QDate expected;
    };
    // Replacements act on single fields first: month 0x13 becomes January and year 00 becomes
    // 2004, so 0x15, 0x13, 0x00 gives 15 January 2004. 30 February only loses its day, but 29
    // February in a year without one gives 1 January 2004. Year 0xA0 has the value 100, is out of
    // range and also ends in 2004, while 0x99 is still 2099.
    const Case cases[] = {
        {0x25, 0x12, 0x07, QDate(2007, 12, 25)}, {0x31, 0x04, 0x07, QDate(2007, 4, 1)},
        {0x29, 0x02, 0x07, QDate(2004, 1, 1)},   {0x15, 0x13, 0x00, QDate(2004, 1, 15)},
        {0x00, 0x05, 0x10, QDate(2010, 5, 1)},   {0x30, 0x02, 0x09, QDate(2009, 2, 1)},
        {0x29, 0x02, 0x08, QDate(2008, 2, 29)},  {0x29, 0x02, 0x09, QDate(2004, 1, 1)},
        {0x01, 0x01, 0x00, QDate(2004, 1, 1)},   {0x01, 0x01, 0xA0, QDate(2004, 1, 1)},
        {0x01, 0x01, 0x99, QDate(2099, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeBcdDate(c.d, c.m, c.y), c.expected)
            << std::hex << int(c.d) << " " << int(c.m) << " " << int(c.y);
    }
}

// The fields are replaced independently: a second of 60 becomes 0 without carrying into the
// minute, and hour 24 becomes 0 while the minute 30 stays.
TEST(Encodings, DecodeBcdTime) {
    EXPECT_EQ(DecodeBcdTime(0x23, 0x59, 0x60), QTime(23, 59, 0));
    EXPECT_EQ(DecodeBcdTime(0x24, 0x30, 0x00), QTime(0, 30, 0));
    EXPECT_EQ(DecodeBcdTime(0x12, 0x60, 0x59), QTime(12, 0, 59));
}

TEST(Encodings, AmountTextInBothSeparators) {
    struct Case {
        uint64_t hundredths;
        const char* comma;
        const char* point;
    };
    // A whole amount gets two zeros, but a trailing zero after a nonzero tenth is dropped: 1200
    // gives "12,00" and 1250 gives "12,5". The last row is the largest 32-bit whole part with 99
    // hundredths, which needs the 64-bit type.
    const Case cases[] = {{1200, "12,00", "12.00"},
                          {1250, "12,5", "12.5"},
                          {1205, "12,05", "12.05"},
                          {0, "0,00", "0.00"},
                          {7, "0,07", "0.07"},
                          {1, "0,01", "0.01"},
                          {150000, "1500,00", "1500.00"},
                          {2000, "20,00", "20.00"},
                          {10, "0,1", "0.1"},
                          {429496729599, "4294967295,99", "4294967295.99"}};
    for (const Case& c : cases) {
        EXPECT_EQ(AmountText(c.hundredths, QLatin1Char(',')), QLatin1String(c.comma));
        EXPECT_EQ(AmountText(c.hundredths, QLatin1Char('.')), QLatin1String(c.point));
    }
}

// The hundredths are written from their digits where the general form of their value is exact,
// and must give its text there (an amount adds ",00" when whole): every value up to 1000,00 and
// values on both sides of the bound.
TEST(Encodings, HundredthsTextIsTheGeneralFormOfTheValue) {
    const QChar comma(QLatin1Char(','));
    std::vector<uint64_t> values;
    for (uint64_t h = 0; h <= 100000; ++h) {
        values.push_back(h);
    }
    for (const uint64_t around : {429496729599ULL, 999999999999ULL, 9999999999999ULL,
                                  10000000000000ULL, 123456789012345ULL}) {
        // The 203 neighbouring values cover every remainder modulo 100, so whole amounts, single
        // decimals and leading zeros after the mark are tried around each bound.
        for (uint64_t h = around - 101; h <= around + 101; ++h) {
            values.push_back(h);
        }
    }
    for (const uint64_t h : values) {
        const QString general = FloatToStr(static_cast<double>(h) / 100.0, comma);
        ASSERT_EQ(HundredthsText(h, comma), general) << h;
        // For 1200 the general form is "12" and the amount "12,00"; for 1250 both are "12,5".
        ASSERT_EQ(AmountText(h, comma), h % 100 == 0 ? general + QStringLiteral(",00") : general)
            << h;
    }
}

TEST(Encodings, StrToFloatFollowsTheRegionalMark) {
    struct Case {
        const char* text;
        QChar mark;
        std::optional<double> expected;
    };
    const QChar comma(QLatin1Char(','));
    const QChar point(QLatin1Char('.'));
    // An empty expected value means the text is refused. Outer blanks are dropped but inner ones
    // are not allowed, and the other locale's mark is an error rather than a thousands separator.
    // A value too small for a double becomes 0, while one too large is refused. The "-0" row does
    // not check the sign, since -0.0 equals 0.0.
    const Case cases[] = {
        {"12", comma, 12.0},  {"12,5", comma, 12.5},      {" 0,01 ", comma, 0.01},
        {",5", comma, 0.5},   {"-0", comma, -0.0},        {"1e2", comma, 100.0},
        {"12.5", comma, {}},  {"12.5", point, 12.5},      {"12,5", point, {}},
        {"5-", comma, {}},    {"abc", comma, {}},         {"", comma, {}},
        {"-", comma, {}},     {"1e", comma, {}},          {"1 000", comma, {}},
        {"+1,5", comma, 1.5}, {"1e-400", comma, 0.0},     {"0,0001e-320", comma, 0.0},
        {"1e400", comma, {}}, {"1000e-50", comma, 1e-47}, {"1e+2", point, 100.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToFloat(QLatin1String(c.text), c.mark), c.expected) << c.text;
    }
}

// The window program's start-up sets the C library locale from the environment; a Serbian user
// runs it under a comma locale. The number texts must not follow it.
TEST(Encodings, NumbersIgnoreTheCLibraryLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Stops here if the locale is not installed, because the checks below would then pass without
    // proving anything. A failed setlocale leaves the old locale in place, so nothing needs
    // restoring.
    ASSERT_NE(std::setlocale(LC_ALL, "sr_RS.UTF-8@latin"), nullptr)
        << "the locale sr_RS.UTF-8@latin is missing: run scripts/install-deps";
    const QChar comma(QLatin1Char(','));
    const QChar point(QLatin1Char('.'));
    EXPECT_EQ(StrToFloat(QStringLiteral("120,50"), comma), 120.5);
    EXPECT_EQ(StrToFloat(QStringLiteral("79,99"), comma), 79.99);
    EXPECT_EQ(StrToFloat(QStringLiteral("5.5"), point), 5.5);
    EXPECT_EQ(StrToFloat(QStringLiteral("2,5e1"), comma), 25.0);
    EXPECT_EQ(FloatToStr(12.5, point), QStringLiteral("12.5"));
    EXPECT_EQ(FloatToStr(0.07, comma), QStringLiteral("0,07"));
    EXPECT_EQ(AmountText(12050, point), QStringLiteral("120.5"));
    EXPECT_EQ(AmountText(7999, comma), QStringLiteral("79,99"));
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run afterwards.
    std::setlocale(LC_ALL, before.c_str());
}

// The letter list and the byte table must stay in the same order, as both are indexed by the tax
// letter's number. Text that is not exactly one of the nine letters gives 2, so that result does
// not tell a real third letter from bad input.
TEST(Encodings, TaxLetterIndex) {
    const auto& letters = TaxLetters();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(TaxLetterIndex(letters[size_t(i)]), i);
        EXPECT_EQ(toCp1251(letters[size_t(i)]).at(0), char(TaxLetterBytes[size_t(i)]));
    }
    EXPECT_EQ(TaxLetterIndex(QStringLiteral("A")), 2) << "Latin A";
    EXPECT_EQ(TaxLetterIndex(QString()), 2);
    EXPECT_EQ(TaxLetterIndex(letters[0] + letters[1]), 2);
}

// Two digits go into each byte, high nibble first, and unused places are filled with 0xF: "123"
// becomes 0x12, 0x3F, 0xFF, 0xFF.
TEST(Encodings, DigitBlocks) {
    EXPECT_EQ(DigitsToBlock(QStringLiteral("12345678")), (DigitBlock{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(DigitsToBlock(QStringLiteral("1234")), (DigitBlock{0x12, 0x34, 0xFF, 0xFF}));
    EXPECT_EQ(DigitsToBlock(QStringLiteral("123")), (DigitBlock{0x12, 0x3F, 0xFF, 0xFF}));
    EXPECT_EQ(DigitsToBlock(QString()), (DigitBlock{0xFF, 0xFF, 0xFF, 0xFF}));
    // Any character gives the low four bits of its Windows-1251 byte: Ђ is 0x80, А is 0xC0.
    EXPECT_EQ(DigitsToBlock(QString::fromUtf8("\xD0\x82\xD0\x90\x41")),
              (DigitBlock{0x00, 0x1F, 0xFF, 0xFF}));
    EXPECT_EQ(BcdToDigits(0xFF, 0xFF, 0xFF, 0xFF), QString());
    EXPECT_EQ(BcdToDigits(0x1F, 0x2F, 0x3F, 0x4F), QStringLiteral("1234"));
    // Nibbles above 9 are skipped wherever they stand, not just at the end: F1 AB 2C D3 leaves 1,
    // 2 and 3.
    EXPECT_EQ(BcdToDigits(0xF1, 0xAB, 0x2C, 0xD3), QStringLiteral("123"));
    // Up to eight digits fit in a block, and leading zeros survive because the result is text and
    // not a number.
    for (const char* digits : {"", "0", "07", "123", "9876", "12345", "0000000", "31415926"}) {
        const DigitBlock b = DigitsToBlock(QLatin1String(digits));
        EXPECT_EQ(BcdToDigits(b[0], b[1], b[2], b[3]), QLatin1String(digits));
    }
}

// Windows-1251 leaves 0x98 unassigned, yet that byte too must get a character of its own on
// decoding, or it would be lost on the way back.
TEST(Cp1251, AllBytesSurviveARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
    }
    EXPECT_EQ(toCp1251(fromCp1251(all)), all);
    EXPECT_EQ(fromCp1251(QByteArray::fromHex("c0c3c480")),
              QString::fromUtf8("\xD0\x90\xD0\x93\xD0\x94\xD0\x82"));
    EXPECT_TRUE(fitsCp1251(QString::fromUtf8("\xC4\x8D\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91")) == false)
        << "Latin č ć ž š đ have no Windows-1251 byte";
    EXPECT_TRUE(fitsCp1251(QString::fromUtf8("Karta \xD0\x96")));
    EXPECT_EQ(firstOutsideCp1251(QString::fromUtf8("ab\xE2\x82\xAC\xE4\xB8\xAD")), QChar(0x4E2D))
        << "the euro sign is in the code page, the Han character is not";
}

}  // namespace
}  // namespace tarvik
