/*
 * Builds a PDF in memory: drawing calls append operators to the content stream of the last page,
 * and bytes() then wraps the streams into numbered objects, a cross-reference table and a trailer.
 * Numbers, colours and strings pass through small formatters that give PDF syntax. Text is
 * converted to WinAnsi bytes both for measuring and for drawing, so alignment fits what is shown.
 * Once a new page is added, the earlier ones can no longer be drawn on.
 */
#include "files/pdf_document.h"

#include <cmath>
#include <cstdint>

#include "files/helvetica_metrics.h"
#include "files/win_ansi.h"

namespace tarvik {

namespace {

// Objects before the pages: catalogue, page tree, the two fonts, the document information.
constexpr int CatalogObject = 1;
constexpr int PagesObject = 2;
constexpr int RegularFontObject = 3;
constexpr int BoldFontObject = 4;
constexpr int InfoObject = 5;
// Each page takes two numbers, its own object and then its content stream: the first page has 6
// and 7, the second 8 and 9.
constexpr int FirstPageObject = 6;

// A number with at most `decimals` decimals and a point, without trailing zeros: the same
// whatever the locale.
QByteArray number(double value, int decimals = 2) {
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Rounding happens once, on the scaled integer: 595.276 becomes 59528 and is then split into
    // 595 and 28.
    int64_t scaled = std::llround(value * static_cast<double>(scale));
    QByteArray text;
    // The sign is written apart because the whole part may be 0: -0.25 gives -25, and -25 / 100
    // alone would lose the minus. A value that rounds to zero gets no sign.
    if (scaled < 0) {
        text += '-';
        scaled = -scaled;
    }
    text += QByteArray::number(scaled / scale);
    // Padding keeps the zeros behind the point: 1.05 leaves a remainder of 5, which must become 05
    // and not 5.
    QByteArray fraction = QByteArray::number(scaled % scale).rightJustified(decimals, '0');
    while (fraction.endsWith('0')) {
        fraction.chop(1);
    }
    if (!fraction.isEmpty()) {
        text += '.' + fraction;
    }
    return text;
}

QByteArray colour(PdfColour c) {
    // PDF wants each part from 0 to 1. Neighbouring levels lie about 0.0039 apart, so three
    // decimals keep them distinct: 128 gives 0.502.
    return number(c.red / 255.0, 3) + ' ' + number(c.green / 255.0, 3) + ' ' +
           number(c.blue / 255.0, 3);
}

// A literal string: backslash, brackets and bytes outside printable ASCII escaped.
QByteArray literal(const QByteArray& bytes) {
    QByteArray text = "(";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '\\' || byte == '(' || byte == ')') {
            text += '\\';
            text += byte;
        } else if (value < 0x20 || value > 0x7E) {
            text += '\\';
            // Always three octal digits, so that a digit following in the text is not read as part
            // of the escape: byte 0x0A becomes \012.
            text += QByteArray::number(value, 8).rightJustified(3, '0');
        } else {
            text += byte;
        }
    }
    return text + ')';
}

// A text string of the document information: UTF-16BE with its byte order mark, in hex.
QByteArray unicodeString(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar ch : text) {
        hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

}  // namespace

PdfDocument::PdfDocument(QString title) : title_(std::move(title)) {}

void PdfDocument::addPage(double width, double height) {
    pages_.push_back({width, height, {}});
}

QByteArray& PdfDocument::content() {
    // Drawing before the first addPage gets an A4 page in points. The reference returned lasts
    // only until the next addPage, which may move the pages in memory.
    if (pages_.empty()) {
        addPage(595.28, 841.89);
    }
    return pages_.back().content;
}

double PdfDocument::textWidth(const QString& text, Font font, double size) {
    int thousandths = 0;
    // Widths are summed over the converted bytes, so one Cyrillic letter written as two Latin ones
    // counts as both. A sum of 5000 at size 10 gives 50 points.
    for (const char byte : toWinAnsi(text)) {
        thousandths += helveticaWidth(byte, font == Font::Bold);
    }
    return thousandths * size / 1000.0;
}

void PdfDocument::text(double x, double y, const QString& text, const TextStyle& style) {
    // How far the start moves back along the writing direction: for a text 50 wide at x = 100,
    // centring starts it at 75 and right alignment at 50.
    double shift = 0;
    if (style.align != Align::Left) {
        const double width = textWidth(text, style.font, style.size);
        shift = style.align == Align::Centre ? width / 2 : width;
    }
    QByteArray& out = content();
    out += "BT /" + QByteArray(style.font == Font::Bold ? "F2 " : "F1 ") + number(style.size) +
           " Tf " + colour(style.colour) + " rg ";
    if (style.upward) {
        // This matrix turns the text's own x axis up the page, so the shift comes off y instead of
        // x.
        out += "0 1 -1 0 " + number(x) + ' ' + number(y - shift) + " Tm ";
    } else {
        out += "1 0 0 1 " + number(x - shift) + ' ' + number(y) + " Tm ";
    }
    out += literal(toWinAnsi(text)) + " Tj ET\n";
}

void PdfDocument::line(double x1, double y1, double x2, double y2, double width, PdfColour c) {
    content() += number(width) + " w " + colour(c) + " RG " + number(x1) + ' ' + number(y1) +
                 " m " + number(x2) + ' ' + number(y2) + " l S\n";
}

void PdfDocument::fillRect(double x, double y, double width, double height, PdfColour c) {
    content() += colour(c) + " rg " + number(x) + ' ' + number(y) + ' ' + number(width) + ' ' +
                 number(height) + " re f\n";
}

QByteArray PdfDocument::bytes() const {
    QByteArray file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    // An object's number is its position in offsets, so the calls below must follow the order of
    // the constants above. The offset is taken before the object is appended, because the
    // cross-reference table points at its first byte.
    const auto object = [&](const QByteArray& body) {
        offsets.push_back(file.size());
        file += QByteArray::number(static_cast<qsizetype>(offsets.size())) + " 0 obj\n" + body +
                "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages " + QByteArray::number(PagesObject) + " 0 R >>");
    QByteArray kids;
    for (size_t i = 0; i < pages_.size(); ++i) {
        kids += (i > 0 ? " " : "") + QByteArray::number(FirstPageObject + 2 * i) + " 0 R";
    }
    object("<< /Type /Pages /Kids [" + kids + "] /Count " +
           QByteArray::number(static_cast<qsizetype>(pages_.size())) + " >>");
    for (const char* name : {"Helvetica", "Helvetica-Bold"}) {
        object("<< /Type /Font /Subtype /Type1 /BaseFont /" + QByteArray(name) +
               " /Encoding /WinAnsiEncoding >>");
    }
    object("<< /Title " + unicodeString(title_) + " /Producer (tarvik-ticket-cli) >>");
    for (size_t i = 0; i < pages_.size(); ++i) {
        const Page& page = pages_[i];
        object("<< /Type /Page /Parent " + QByteArray::number(PagesObject) +
               " 0 R /MediaBox [0 0 " + number(page.width) + ' ' + number(page.height) +
               "] /Resources << /Font << /F1 " + QByteArray::number(RegularFontObject) +
               " 0 R /F2 " + QByteArray::number(BoldFontObject) + " 0 R >> >> /Contents " +
               QByteArray::number(FirstPageObject + 2 * i + 1) + " 0 R >>");
        object("<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" +
               page.content + "\nendstream");
    }
    const qsizetype xref = file.size();
    // One more than the objects written, for the free entry 0 that heads the table.
    file += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(offsets.size() + 1)) +
            "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Each entry must be exactly 20 bytes, as readers find entries by multiplication; the
        // space before the line feed belongs to that length.
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(static_cast<qsizetype>(offsets.size() + 1)) +
            " /Root " + QByteArray::number(CatalogObject) + " 0 R /Info " +
            QByteArray::number(InfoObject) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) +
            "\n%%EOF\n";
    return file;
}

}  // namespace tarvik
