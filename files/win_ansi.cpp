#include "files/win_ansi.h"

#include <array>
#include <optional>

namespace tarvik {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; 0 where the encoding has none.
constexpr std::array<char16_t, 32> Row80{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Serbian Latin for the Cyrillic letters U+0400 to U+045F (capitals, then small letters);
// letters of other Cyrillic alphabets by their usual reading. Empty: no letter (ъ, ь).
constexpr std::array<const char16_t*, 96> CyrillicLatin{
    // U+0400: Ѐ Ё Ђ Ѓ Є Ѕ І Ї Ј Љ Њ Ћ Ќ Ѝ Ў Џ
    u"E",
    u"E",
    u"Dj",
    u"Gj",
    u"Je",
    u"Dz",
    u"I",
    u"Ji",
    u"J",
    u"Lj",
    u"Nj",
    u"C",
    u"Kj",
    u"I",
    u"U",
    u"D\u017E",
    // U+0410: А Б В Г Д Е Ж З И Й К Л М Н О П
    u"A",
    u"B",
    u"V",
    u"G",
    u"D",
    u"E",
    u"\u017D",
    u"Z",
    u"I",
    u"J",
    u"K",
    u"L",
    u"M",
    u"N",
    u"O",
    u"P",
    // U+0420: Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
    u"R",
    u"S",
    u"T",
    u"U",
    u"F",
    u"H",
    u"C",
    u"C",
    u"\u0160",
    u"\u0160c",
    u"",
    u"Y",
    u"",
    u"E",
    u"Ju",
    u"Ja",
    // U+0430: а б в г д е ж з и й к л м н о п
    u"a",
    u"b",
    u"v",
    u"g",
    u"d",
    u"e",
    u"\u017E",
    u"z",
    u"i",
    u"j",
    u"k",
    u"l",
    u"m",
    u"n",
    u"o",
    u"p",
    // U+0440: р с т у ф х ц ч ш щ ъ ы ь э ю я
    u"r",
    u"s",
    u"t",
    u"u",
    u"f",
    u"h",
    u"c",
    u"c",
    u"\u0161",
    u"\u0161c",
    u"",
    u"y",
    u"",
    u"e",
    u"ju",
    u"ja",
    // U+0450: ѐ ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ѝ ў џ
    u"e",
    u"e",
    u"dj",
    u"gj",
    u"je",
    u"dz",
    u"i",
    u"ji",
    u"j",
    u"lj",
    u"nj",
    u"c",
    u"kj",
    u"i",
    u"u",
    u"d\u017E",
};

std::optional<char> byteOf(char16_t unit) {
    if ((unit >= 0x20 && unit < 0x7F) || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (size_t i = 0; i < Row80.size(); ++i) {
        if (Row80[i] != 0 && Row80[i] == unit) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// The Latin letters written for a character the encoding lacks (possibly none, for ъ and ь);
// nothing when there is no reading.
std::optional<QString> latinFor(QChar ch) {
    const char16_t unit = ch.unicode();
    if (unit >= 0x0400 && unit < 0x0460) {
        return QString::fromUtf16(CyrillicLatin[unit - 0x0400]);
    }
    switch (unit) {
        case 0x0110:  // Đ
            return QStringLiteral("Dj");
        case 0x0111:  // đ
            return QStringLiteral("dj");
        case 0x0490:  // Ґ
            return QStringLiteral("G");
        case 0x0491:  // ґ
            return QStringLiteral("g");
        case 0x0141:  // Ł
            return QStringLiteral("L");
        case 0x0142:  // ł
            return QStringLiteral("l");
        default:
            break;
    }
    // An accented letter decomposes into its base letter and the accents.
    const QString decomposed = QString(ch).normalized(QString::NormalizationForm_D);
    if (decomposed.size() > 1 && byteOf(decomposed.front().unicode())) {
        return QString(decomposed.front());
    }
    return std::nullopt;
}

}  // namespace

QByteArray toWinAnsi(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (const auto byte = byteOf(ch.unicode())) {
            bytes += *byte;
        } else if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
            bytes += ' ';
        } else if (const auto latin = latinFor(ch)) {
            // Every letter of a reading is in the encoding.
            for (const QChar letter : *latin) {
                bytes += *byteOf(letter.unicode());
            }
        } else {
            // A character outside the first plane is one mark, not one per half.
            if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            }
            bytes += '?';
        }
    }
    return bytes;
}

}  // namespace tarvik
