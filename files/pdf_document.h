#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tarvik {

// A colour by its red, green and blue, each 0 to 255.
struct PdfColour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A PDF 1.4 document: pages with text in the standard fonts Helvetica and Helvetica-Bold
// (WinAnsiEncoding; other characters are transliterated, see toWinAnsi), straight lines and
// filled rectangles. Coordinates are points from the page's lower left corner. The same calls
// give the same bytes: the file holds no date and no random identifier.
class PdfDocument {
  public:
    enum class Font { Regular, Bold };
    enum class Align { Left, Centre, Right };
    struct TextStyle {
        Font font = Font::Regular;
        double size = 10;
        PdfColour colour;
        // Where x is: at the start, the middle or the end of the text.
        Align align = Align::Left;
        // Turned a quarter to the left, read from the bottom up.
        bool upward = false;
    };

    explicit PdfDocument(QString title);

    // Starts a new page; what is drawn goes on it.
    void addPage(double width, double height);
    // Text on the baseline through (x, y).
    void text(double x, double y, const QString& text, const TextStyle& style);
    void line(double x1, double y1, double x2, double y2, double width, PdfColour colour);
    void fillRect(double x, double y, double width, double height, PdfColour colour);

    static double textWidth(const QString& text, Font font, double size);
    // The whole file.
    QByteArray bytes() const;

  private:
    struct Page {
        double width = 0;
        double height = 0;
        QByteArray content;
    };
    QByteArray& content();

    QString title_;
    std::vector<Page> pages_;
};

}  // namespace tarvik
