#include "files/articles_csv.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "files/atomic_file.h"
#include "files/csv_field.h"
#include "files/csv_lines.h"
#include "files/regular_file.h"
#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/articles_transfer.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString SavedText = QStringLiteral("Podaci uspesno upisani!");
const QString LoadedText = QStringLiteral("Podaci uspesno procitani!");
const QChar Quote = QLatin1Char('"');
const QString TwoQuotes = QStringLiteral("\"\"");

QString unquoted(QStringView raw) {
    QString field = raw.toString();
    if (!raw.contains(Quote)) {
        return field;
    }
    if (field.startsWith(Quote) && field.endsWith(Quote)) {
        field = field.mid(1, field.size() - 2);
    }
    if (field.size() > 1) {
        field.replace(TwoQuotes, QString(Quote));
    }
    return field;
}

// The text a field may carry in the file: up to its first NUL, without the other control
// characters below 0x20. The printer keeps none of them in a name (its read drops them), and a
// line break would end the line; so the file never holds one, and what is saved loads back.
QString fileText(const QString& text) {
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x20; })) {
        return text;
    }
    QString kept;
    kept.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() == 0) {
            break;
        }
        if (ch.unicode() >= 0x20) {
            kept.append(ch);
        }
    }
    return kept;
}

const QString NothingLoadedText = QStringLiteral("Nista nije ucitano.");

QString lineText(int line, const QString& problem) {
    return QStringLiteral("Red %1 fajla: %2 %3").arg(line).arg(problem, NothingLoadedText);
}

QString tooLongText(int line) {
    return QStringLiteral(
               "Red %1 fajla ima vise od %2 znakova, a red sa artiklom je mnogo kraci. %3")
        .arg(line)
        .arg(ArticlesCsvMaxLineLength)
        .arg(NothingLoadedText);
}

bool startsWithTaxDigit(const QString& text) {
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('8');
}

// The value of a whole number (digits after an optional sign), or nothing for any other text. A
// value far beyond the articles is held as one past the last.
std::optional<int> wholeNumber(const QString& t) {
    qsizetype i = t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == t.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = std::min(value * 10 + (c - u'0'), ArticleCount + 1);
    }
    return t.startsWith(QLatin1Char('-')) ? -value : value;
}

// One file line as the grid takes it: the article it names and its cells 0 to 3.
struct ArticleLine {
    int number;
    std::array<QString, 4> cells;
};

// The article a line's number field names. Throws PlatformError, naming the line, for a field
// that names none (empty, not a whole number, outside 1 to 3000) or an article an earlier line
// named; `lineOf` holds the line that named each article so far.
int articleNumber(const QString& field, int line, std::vector<int>& lineOf) {
    const QString text = field.trimmed();
    if (text.isEmpty()) {
        throw PlatformError(lineText(line, QStringLiteral("nema broja artikla.")));
    }
    const auto number = wholeNumber(text);
    if (!number) {
        throw PlatformError(
            lineText(line, QStringLiteral("broj artikla \"%1\" nije ceo broj.").arg(text)));
    }
    if (*number < 1 || *number > ArticleCount) {
        throw PlatformError(lineText(
            line, QStringLiteral("broj artikla %1 nije od 1 do %2.").arg(text).arg(ArticleCount)));
    }
    int& first = lineOf[static_cast<size_t>(*number)];
    if (first != 0) {
        throw PlatformError(lineText(
            line, QStringLiteral("broj artikla %1 se ponavlja (red %2).").arg(*number).arg(first)));
    }
    first = line;
    return *number;
}

// A line's cells, its tax field turned into the letter it names. Throws PlatformError, naming
// the line, for a bad number field or a tax field that begins with a digit 0 to 8 but is no
// whole number.
ArticleLine articleLine(QStringView line, int lineNumber, QChar separator,
                        std::vector<int>& lineOf) {
    const QStringList fields = csvFields(line, 4, separator);
    ArticleLine article{articleNumber(fileText(fields[0]), lineNumber, lineOf), {}};
    // The number column shows the article's number as the grid numbers its rows.
    article.cells[0] = QString::number(article.number);
    for (size_t c = 1; c < article.cells.size(); ++c) {
        article.cells[c] = fileText(fields[static_cast<qsizetype>(c)]);
    }
    QString& tax = article.cells[3];
    if (startsWithTaxDigit(tax)) {
        const auto index = StrToInt(tax);
        if (!index) {
            throw PlatformError(
                lineText(lineNumber,
                         QStringLiteral("poreska oznaka '%1' nije ispravan ceo broj.").arg(tax)));
        }
        // A number past the nine letters leaves the tax cell empty.
        tax = *index <= 8 ? TaxLetters()[static_cast<size_t>(*index)] : QString();
    }
    return article;
}

}  // namespace

QByteArray articlesCsvBytes(const Grid& sgArticles, QChar separator) {
    // The whole file as one text, converted once at the end.
    QString text;
    text.reserve(ArticleCount * 64);
    // The tax field is quoted like the name, its quotes doubled too: a typed tax cell holds one
    // letter, but a loaded one may hold any text, and an odd quote would swallow the fields
    // behind it on the next load.
    for (int r = 1; r <= ArticleCount; ++r) {
        const auto cell = [&sgArticles, r](int c) { return fileText(sgArticles.cell(c, r)); };
        const qsizetype lineStart = text.size();
        text += csvField(cell(0), separator);
        text += separator;
        text += csvQuoted(cell(1));
        text += separator;
        text += csvField(cell(2), separator);
        text += separator;
        text += csvQuoted(cell(3));
        text += separator;
        text += csvField(cell(4), separator);
        text += separator;
        text += csvField(cell(5), separator);
        // A line the load would refuse is not written either.
        if (text.size() - lineStart > ArticlesCsvMaxLineLength) {
            throw PlatformError(
                QStringLiteral("Artikal %1 ne moze da se upise u fajl: njegov red bi imao vise od "
                               "%2 znakova, a toliki red ne moze da se ucita.")
                    .arg(r)
                    .arg(ArticlesCsvMaxLineLength));
        }
        text += QLatin1String("\r\n");
    }
    return toCp1251(text);
}

QStringList csvFields(QStringView line, int count, QChar separator) {
    // A field is the text between separators outside quotes, as it stands in the line.
    QStringList fields;
    bool inQuotes = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (ch == Quote) {
            inQuotes = !inQuotes;
        } else if (ch == separator && !inQuotes) {
            fields.append(unquoted(line.mid(start, i - start)));
            start = i + 1;
            if (fields.size() == count) {
                return fields;
            }
        }
    }
    fields.append(unquoted(line.mid(start)));
    while (fields.size() < count) {
        fields.append(QString());
    }
    return fields;
}

int loadArticlesCsv(QIODevice& in, Grid& sgArticles, QChar separator, std::vector<int>* placed) {
    // One line more than there are articles: such a line names no article a line before it
    // left free, and is refused as such.
    const CsvLines read = readCsvLines(in, ArticleCount + 1, ArticlesCsvMaxLineLength);
    // One conversion for the file: one byte a character, so each line stands at the same place
    // in the text as in the bytes.
    const qsizetype used =
        read.lines.empty() ? 0 : read.lines.back().start + read.lines.back().length;
    const QString text = fromCp1251(read.bytes.first(used));
    // Every line is checked before the first row changes: a refused file changes nothing.
    std::vector<int> lineOf(ArticleCount + 1, 0);
    std::vector<ArticleLine> articles;
    articles.reserve(read.lines.size());
    for (const CsvLines::Line& line : read.lines) {
        articles.push_back(articleLine(QStringView(text).mid(line.start, line.length),
                                       static_cast<int>(articles.size()) + 1, separator, lineOf));
    }
    if (read.tooLong) {
        throw PlatformError(tooLongText(static_cast<int>(articles.size()) + 1));
    }
    if (!read.deviceError.isEmpty()) {
        throw PlatformError(read.deviceError);
    }
    // Each line goes to the row of its article; the rows no line names keep what they hold.
    for (const ArticleLine& article : articles) {
        for (int c = 0; c < 4; ++c) {
            sgArticles.setCell(c, article.number, article.cells[static_cast<size_t>(c)]);
        }
        if (placed != nullptr) {
            placed->push_back(article.number);
        }
    }
    return static_cast<int>(articles.size());
}

ArticlesCsv::ArticlesCsv(RecordContext& context) : c_(context) {
    c_.w.btnAFSave.onClick = [this] { btnAFSaveClick(); };
    c_.w.btnAFLoad.onClick = [this] { btnAFLoadClick(); };
}

void ArticlesCsv::btnAFSaveClick() {
    const auto path = c_.dialogs.saveFileName(ArticlesCsvFileName, ArticlesCsvFilter);
    if (!path) {
        return;
    }
    replaceFileContents(*path, articlesCsvBytes(c_.w.sgArticles, c_.regional.listSeparator()));
    c_.dialogs.messageBox(NoticeCaption, SavedText);
}

void ArticlesCsv::btnAFLoadClick() {
    Grid& grid = c_.w.sgArticles;
    if (const auto path = c_.dialogs.openFileName(ArticlesCsvFileName, ArticlesCsvFilter)) {
        QFile file(*path);
        if (const QString reason = openRegularFile(file); !reason.isEmpty()) {
            throw PlatformError(
                QStringLiteral("Fajl \"%1\" ne moze da se ucita: %2.").arg(*path, reason));
        }
        std::vector<int> placed;
        loadArticlesCsv(file, grid, c_.regional.listSeparator(), &placed);
        loaded_ = std::move(placed);
        file.close();
        c_.dialogs.messageBox(NoticeCaption, LoadedText);
    }
    grid.select(grid.selectedCol(), 1);
    grid.select(1, 1);
    ShowArticleRow(c_.w, 1);
}

}  // namespace tarvik
