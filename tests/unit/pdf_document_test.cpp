// The small PDF writer: a file that poppler reads (pages, text, positions from the font
// metrics), a correct cross-reference table, the same bytes for the same calls, and text
// outside WinAnsiEncoding written in Latin letters.
#include "files/pdf_document.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "files/atomic_file.h"
#include "files/win_ansi.h"

namespace tarvik {
namespace {

// Runs a program to its end and returns its standard output decoded as UTF-8. ADD_FAILURE marks
// the test failed without leaving it, so the caller goes on with an empty string and its own
// checks fail as well.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // The order matters: an exit code means something only once the process has ended, and ended
    // normally. A program that cannot be started also lands here, because waitForFinished then
    // returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Two pages: a title, right- and centre-aligned words, an upward word, a line, a rectangle.
PdfDocument sample() {
    PdfDocument pdf(QStringLiteral("Pregled \u010Ca\u010Dak"));
    pdf.addPage(842, 595);
    pdf.text(
        40, 550,
        QStringLiteral("\u010Ca\u010Dak \u0402\u0443\u0440\u0452\u0435\u0432\u0434\u0430\u043D "
                       "(\u0160abac) \\"),
        {PdfDocument::Font::Bold, 18, {}, PdfDocument::Align::Left, false});
    // With right alignment x is where the word ends, and with centre alignment, as in the next
    // call, it is the middle. Both use x = 400, which the bounding-box test checks.
    pdf.text(400, 500, QStringLiteral("Desno"),
             {PdfDocument::Font::Regular, 12, {200, 0, 0}, PdfDocument::Align::Right, false});
    pdf.text(400, 450, QStringLiteral("Sredina"),
             {PdfDocument::Font::Regular, 12, {}, PdfDocument::Align::Centre, false});
    pdf.text(100, 100, QStringLiteral("Gore"),
             {PdfDocument::Font::Regular, 10, {}, PdfDocument::Align::Left, true});
    pdf.line(40, 300, 800, 300, 0.5, {128, 128, 128});
    pdf.fillRect(60, 300, 20, 120.5, {30, 90, 160});
    pdf.addPage(595, 842);
    pdf.text(40, 800, QStringLiteral("Druga strana"), {});
    return pdf;
}

// The directory is removed with its contents when this struct is destroyed, so it has to outlive
// every program that reads path.
struct Written {
    QTemporaryDir dir;
    QString path;
};

void write(const PdfDocument& pdf, Written& out) {
    out.path = out.dir.filePath(QStringLiteral("p.pdf"));
    replaceFileContents(out.path, pdf.bytes());
}

TEST(PdfDocument, PopplerReadsPagesAndTransliteratedText) {
    Written file;
    write(sample(), file);
    const QString info = run(QStringLiteral("pdfinfo"), {file.path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("PDF version:\\s+1.4"))));
    EXPECT_TRUE(info.contains(QStringLiteral("Pregled \u010Ca\u010Dak"))) << "title as given";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595"))));
    // The "-" argument sends the text to standard output, which is what run collects.
    const QString text = run(QStringLiteral("pdftotext"), {file.path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Cacak Djurdjevdan (\u0160abac) \\")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Druga strana")));
    EXPECT_TRUE(text.contains(QStringLiteral("Gore")));
}

// Where poppler finds each word, from pdftotext's bounding boxes: xMin, yMin, xMax, yMax
// (from the top of the page).
std::map<QString, std::array<double, 4>> wordBoxes(const QString& path) {
    // The -f 1 -l 1 arguments limit the output to the first page, where the aligned words are.
    const QString html =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    // Keyed by the word itself, so a word found twice keeps only its last box. Words measured
    // through this map must therefore occur once on the page.
    std::map<QString, std::array<double, 4>> boxes;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)<"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        boxes[m.captured(5)] = {m.captured(1).toDouble(), m.captured(2).toDouble(),
                                m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
    return boxes;
}

TEST(PdfDocument, AlignedTextLandsWhereTheFontMetricsSay) {
    Written file;
    write(sample(), file);
    const auto boxes = wordBoxes(file.path);
    // Checked first because at() throws for a word that is missing.
    ASSERT_TRUE(boxes.count(QStringLiteral("Desno")) && boxes.count(QStringLiteral("Sredina")) &&
                boxes.count(QStringLiteral("Gore")));
    const auto& right = boxes.at(QStringLiteral("Desno"));
    EXPECT_NEAR(right[2], 400, 0.5) << "ends at x";
    EXPECT_NEAR(right[2] - right[0],
                PdfDocument::textWidth(QStringLiteral("Desno"), PdfDocument::Font::Regular, 12),
                0.5);
    const auto& centre = boxes.at(QStringLiteral("Sredina"));
    EXPECT_NEAR((centre[0] + centre[2]) / 2, 400, 0.5);
    const auto& upward = boxes.at(QStringLiteral("Gore"));
    EXPECT_GT(upward[3] - upward[1], upward[2] - upward[0]) << "taller than wide: read upwards";
    // Poppler counts y down from the top and the writer counts up from the bottom. On a page 595
    // high, y = 100 is 495 from the top, and the lower edge of the upward word must lie there.
    EXPECT_NEAR(upward[3], 595 - 100, 0.5) << "starts at y and goes up";
}

TEST(PdfDocument, TextWidthsAreHelveticas) {
    // Helvetica: H 722, e 556, l 222, o 556; Helvetica-Bold: H 722, e 556, l 278, o 611.
    EXPECT_DOUBLE_EQ(
        PdfDocument::textWidth(QStringLiteral("Hello"), PdfDocument::Font::Regular, 10), 22.78);
    EXPECT_DOUBLE_EQ(PdfDocument::textWidth(QStringLiteral("Hello"), PdfDocument::Font::Bold, 10),
                     24.45);
    // The width must be that of the letters drawn, not of the Cyrillic ones passed in, or right
    // and centre alignment would be off for converted text.
    EXPECT_DOUBLE_EQ(
        PdfDocument::textWidth(QStringLiteral("\u0409\u0443\u0431\u0430"),
                               PdfDocument::Font::Regular, 10),
        PdfDocument::textWidth(QStringLiteral("Ljuba"), PdfDocument::Font::Regular, 10))
        << "measured as written";
}

// Every object the cross-reference table names begins at its offset, the table at startxref.
TEST(PdfDocument, CrossReferenceOffsetsPointAtTheirObjects) {
    const QByteArray bytes = sample().bytes();
    ASSERT_TRUE(bytes.startsWith("%PDF-1.4\n"));
    ASSERT_TRUE(bytes.endsWith("%%EOF\n"));
    const qsizetype start = bytes.lastIndexOf("startxref\n");
    ASSERT_GT(start, 0);
    // "startxref\n" is 10 bytes long, so the number starts at start + 10 and runs to the next line
    // end.
    const qsizetype xref = bytes.mid(start + 10).split('\n').front().toLongLong();
    ASSERT_TRUE(bytes.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = bytes.mid(xref).split('\n');
    // The second line of the table reads "0 10" for this sample: the first object number, then the
    // number of entries.
    const int count = lines[1].split(' ')[1].toInt();
    EXPECT_EQ(count, 1 + 5 + 2 * 2)
        << "the free entry, catalogue, pages, two fonts, information, two per page";
    EXPECT_EQ(lines[2], "0000000000 65535 f ");
    // Entry n stands at lines[2 + n], since the keyword and the count line come first and entry 0
    // is the free one.
    for (int n = 1; n < count; ++n) {
        const QByteArray& entry = lines[2 + n];
        // Ten digits, a space, five digits, a space, the letter and a space make 19. Readers find
        // an entry by multiplying, so a different length would shift those after it.
        ASSERT_EQ(entry.size(), 19) << "20 bytes with the line end";
        ASSERT_TRUE(entry.endsWith(" 00000 n "));
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(bytes.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\n")) << n;
    }
    EXPECT_TRUE(bytes.contains("trailer\n<< /Size " + QByteArray::number(count)));
    // Each stream's length is that of its bytes.
    static const QRegularExpression stream(QStringLiteral("/Length (\\d+) >>\\nstream\\n"));
    // Latin-1 turns each byte into exactly one character, so positions in the string equal byte
    // offsets. Decoding as UTF-8 would break the length arithmetic below.
    const QString latin = QString::fromLatin1(bytes);
    int streams = 0;
    for (auto it = stream.globalMatch(latin); it.hasNext(); ++streams) {
        const auto m = it.next();
        // Skipping the stated length from the end of the header must land exactly on the 10
        // characters of "\nendstream".
        EXPECT_EQ(latin.mid(m.capturedEnd() + m.captured(1).toInt(), 10),
                  QStringLiteral("\nendstream"));
    }
    // One stream per page. Without this count the loop would also pass if the pattern matched
    // nothing.
    EXPECT_EQ(streams, 2);
}

TEST(PdfDocument, SameCallsGiveTheSameBytes) {
    // Two separately built documents are compared, so a random identifier or a time of writing in
    // the output could make them differ.
    EXPECT_EQ(sample().bytes(), sample().bytes());
}

TEST(WinAnsi, CharactersOutsideTheEncodingInLatinLetters) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Some expected strings are split because a hex escape takes in every hex digit that follows:
    // "\x8E" joined to "arko" would swallow the a. In the last case the second character is a
    // surrogate pair of two QChars, yet it must give a single question mark.
    const Case cases[] = {
        {QStringLiteral("abc 123"), "abc 123"},
        {QStringLiteral("\u0160\u0161\u017D\u017E"), "\x8A\x9A\x8E\x9E"},  // š ž are in it
        {QStringLiteral("\u010C\u010D\u0106\u0107\u0110\u0111"), "CcCcDjdj"},
        {QStringLiteral("\u0416\u0430\u0440\u043A\u043E \u0409\u0443\u0431\u0438\u0446\u0430"),
         "\x8E"
         "arko Ljubica"},
        {QStringLiteral("\u040B\u0435\u045B\u0430 \u045F\u0435\u043F \u0428\u0443\u0458\u0430"),
         "Ceca d\x9E"
         "ep \x8Auja"},
        {QStringLiteral("\u042F\u0449\u0438\u043A \u044A\u044C"),
         "Ja\x9A"
         "cik "},
        {QStringLiteral("\u00E9\u00FC \u0151\u0142"), "\xE9\xFC ol"},  // Latin-1 kept
        {QStringLiteral("\u20AC 5\u2013 6"), "\x80 5\x96 6"},
        {QStringLiteral("a\tb\x7F"), "a b "},
        {QStringLiteral("\u4E2D\U0001F600"), "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toWinAnsi(c.text), c.bytes) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tarvik
