/*
 * Translates between the printer's raw records and rows of strings, so that a test can compare
 * what the window shows with what the printer holds. For each kind of record one function decodes
 * the bytes and its `Shown` partner takes the same columns from the window; both must format
 * values alike, since rows are compared as text. The `RecordOf` functions go the other way and
 * build the bytes expected after a write. The logo functions draw a picture and cut it into the
 * printer's chunks.
 */
#include "tests/e2e_support/record_views.h"

#include "link/cp1251.h"
#include "link/encodings.h"
#include "tests/e2e_support/printer_records.h"

namespace tarvik::testing {

std::string describe(const Row& row) {
    return row.join(QStringLiteral(" | ")).toStdString();
}

QString textOf(const QByteArray& field, bool skipControls) {
    QByteArray bytes;
    for (const char b : field) {
        if (b == '\0') {
            break;
        }
        // Compared as unsigned because `char` may be signed: Cyrillic letters in this code page
        // lie above 0x7F and would otherwise count as control characters.
        if (!skipControls || quint8(b) >= 0x20) {
            bytes.append(b);
        }
    }
    return fromCp1251(bytes);
}

// Low half first: 39 30 00 00 is 0x3039, or 12345. The caller must make sure that bytes `at` to
// `at + 3` exist.
quint32 le32(const QByteArray& bytes, int at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

quint32 le16(const QByteArray& bytes, int at) {
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}

Row companyRow(const QByteArray& line) {
    const QString text = textOf(line.left(33));
    if (text.isEmpty()) {
        // Without text the flags are ignored and all five columns are empty, even the last one,
        // which is "1" for every line with text.
        return Row(5);
    }
    const auto flag = [&line](int at) {
        return line[at] == 1 ? QStringLiteral("1") : QStringLiteral("0");
    };
    return {text, flag(33), flag(34), flag(35), QStringLiteral("1")};
}

Row companyRowShown(const Grid& g, int r) {
    return {g.cell(1, r), g.cell(2, r), g.cell(3, r), g.cell(4, r), g.cell(5, r)};
}

QByteArray companyRecordOf(const Row& row) {
    QByteArray record(PrinterRecords::CompanyBytes, '\0');
    // The fifth column decides whether the line is stored at all; without "1" there the record is
    // zeros, whatever the text says.
    if (row[4] != QStringLiteral("1")) {
        return record;
    }
    // Cut after the conversion, so the limit counts bytes, and byte 32 stays zero to end the text.
    // Replacing as many bytes as are inserted keeps the record at 38.
    const QByteArray text = toCp1251(row[0]).left(32);
    record.replace(0, int(text.size()), text);
    for (int i = 0; i < 3; ++i) {
        record[33 + i] = row[1 + i] == QStringLiteral("1") ? 1 : 0;
    }
    return record;
}

Row conductorRow(const QByteArray& record) {
    QString digits;
    for (int i = 33; i < 37; ++i) {
        // Two digits a byte, high half first. Halves above 9 are not digits and are left out, so
        // 12 3F FF FF reads as "123".
        for (const int nibble : {quint8(record[i]) >> 4, quint8(record[i]) & 0x0F}) {
            if (nibble <= 9) {
                digits += QChar(u'0' + nibble);
            }
        }
    }
    return {textOf(record.left(33)), digits};
}

Row conductorRowShown(const MainWindowState& w, int n) {
    return {w.edtOp[size_t(n - 1)].text(), w.edtOpass[size_t(n - 1)].text()};
}

std::optional<quint64> hundredthsOf(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() > 2 || parts[0].isEmpty() || (parts.size() == 2 && parts[1].size() > 2)) {
        return std::nullopt;
    }
    bool ok = true;
    quint64 value = parts[0].toULongLong(&ok) * 100;
    if (ok && parts.size() == 2) {
        // Padding on the right makes "12,5" 1250 while "12,05" is 1205. A bare comma at the end,
        // "12,", counts as "12,00".
        const QString fraction = parts[1].leftJustified(2, u'0');
        value += fraction.toULongLong(&ok);
    }
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

QString numberText(std::optional<quint64> hundredths) {
    // A decoded price or amount is always digits, so "?" matches none and a text that cannot be
    // read shows up as a difference.
    return hundredths ? QString::number(*hundredths) : QStringLiteral("?");
}

QString priceText(quint32 hundredths) {
    return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

Row articleRow(const QByteArray& article) {
    const quint8 tax = quint8(article[33]);
    return {textOf(article.left(32), true), QString::number(le32(article, 34)),
            tax < 9 ? TaxLetters()[tax] : QStringLiteral("?")};
}

Row salesRow(const QByteArray& article) {
    // Byte 42 holds the hundredths and the four after it the whole units: 45 and 123 give 12345.
    // Widening comes before the multiplication, as more than 42949672 units would overflow 32
    // bits.
    const quint64 amount = quint64(le32(article, 43)) * 100 + quint8(article[42]);
    return {QString::number(le32(article, 38)), QString::number(amount)};
}

Row articleRowShown(const Grid& g, int r) {
    return {g.cell(1, r), numberText(hundredthsOf(g.cell(2, r))), g.cell(3, r)};
}

Row salesRowShown(const Grid& g, int r) {
    return {g.cell(4, r), numberText(hundredthsOf(g.cell(5, r)))};
}

QByteArray articleRecordOf(const QString& name, quint32 hundredths, int tax) {
    QByteArray record(PrinterRecords::ArticleBytes, '\0');
    const QByteArray bytes = toCp1251(name).left(32);
    record.replace(0, int(bytes.size()), bytes);
    record[33] = char(tax);
    // Lowest byte first, matching `le32`: 1205 is stored as B5 04 00 00.
    for (int i = 0; i < 4; ++i) {
        record[34 + i] = char((hundredths >> (8 * i)) & 0xFF);
    }
    return record;
}

QImage picture(const std::function<bool(int, int)>& dot) {
    QImage image(LogoWidth, LogoHeight, QImage::Format_RGB32);
    for (int y = 0; y < LogoHeight; ++y) {
        for (int x = 0; x < LogoWidth; ++x) {
            image.setPixel(x, y, dot(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return image;
}

bool patternDot(int x, int y) {
    // A pattern repeating every 7 dots, inverted in alternate cells of 16 x 8 dots. Dot (0, 0) is
    // white and dot (2, 0) black.
    return ((x * x + 3 * y) % 7 < 3) != (((x / 16) + (y / 8)) % 2 == 0);
}

QByteArray chunkOf(const QImage& image, int n) {
    QByteArray chunk(256, '\0');
    for (int r = 0; r < 8; ++r) {
        for (int j = 0; j < 32; ++j) {
            quint8 byte = 0;
            for (int k = 0; k < 8; ++k) {
                // Any colour but pure white is a set bit, the leftmost dot being 0x80. Dot (10,
                // 17) falls in chunk 2, row 1, so it is bit 0x20 of byte 32 + 1 = 33.
                if (image.pixel(8 * j + k, 8 * n + r) != qRgb(255, 255, 255)) {
                    byte |= quint8(0x80 >> k);
                }
            }
            chunk[32 * r + j] = char(byte);
        }
    }
    return chunk;
}

}  // namespace tarvik::testing
