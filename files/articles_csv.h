#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "records/record_context.h"
#include "window/grid.h"

class QIODevice;

namespace tarvik {

inline const QString ArticlesCsvFilter =
    QStringLiteral("CSV fajlovi (*.csv)|*.csv|Svi fajlovi (*.*)|*.*");
inline const QString ArticlesCsvFileName = QStringLiteral("artikli.CSV");

// The longest line the load takes, line end not counted. The longest line a valid article
// gives is about 130 bytes: a four-digit number, a 32-character name quoted with every quote
// doubled (66), a price and two counters of at most about 20 each, a quoted tax letter and five
// separators. A longer line is no article line (or a file without line ends) and is refused.
inline constexpr int ArticlesCsvMaxLineLength = 512;

// The article grid as file bytes: one Windows-1251 line per row 1 to 3000, ended by CR LF. Cells
// are written as the load reads them back: up to a NUL, without other control characters.
// Throws PlatformError for a row whose line would be longer than the load takes.
QByteArray articlesCsvBytes(const Grid& sgArticles, QChar separator);

// The first `count` fields of a line, extracted as the load reads them: a double quote flips the
// inside-quotes state, a separator outside quotes ends a field, an outer pair of quotes is
// removed and doubled quotes inside become one.
QStringList csvFields(QStringView line, int count, QChar separator);

// Loads the lines of an article file into columns 0 to 3 of the rows their number fields name
// (1 to 3000); rows no line names keep what they hold. Returns the number of lines read. A field
// ends at a NUL, and other control characters below 0x20 are dropped, as the printer does with a
// name. Throws PlatformError, with no row changed, when the device cannot be read, a line is
// longer than ArticlesCsvMaxLineLength, a line's number field is empty, no whole number, outside
// 1 to 3000 or repeats an earlier line's, or a tax field that begins with a digit 0 to 8 is not a
// whole number; the message names the line. `placed`, when given, gets the articles the lines
// named, in the file's order.
int loadArticlesCsv(QIODevice& in, Grid& sgArticles, QChar separator,
                    std::vector<int>* placed = nullptr);

// The save and load buttons of the article grid.
class ArticlesCsv {
  public:
    explicit ArticlesCsv(RecordContext& context);

    void btnAFSaveClick();
    void btnAFLoadClick();

    // The articles the last load that succeeded named; empty before one.
    const std::vector<int>& loadedArticles() const { return loaded_; }

  private:
    RecordContext& c_;
    std::vector<int> loaded_;
};

}  // namespace tarvik
