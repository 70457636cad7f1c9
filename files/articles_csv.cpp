#include "files/articles_csv.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>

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

QString tooLongText(int line) {
    return QStringLiteral(
               "Red %1 fajla ima vise od %2 znakova, a red sa artiklom je mnogo kraci. "
               "Ucitavanje je prekinuto na tom redu.")
        .arg(line)
        .arg(ArticlesCsvMaxLineLength);
}

bool startsWithTaxDigit(const QString& text) {
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('8');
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

int loadArticlesCsv(QIODevice& in, Grid& sgArticles, QChar separator) {
    const CsvLines read = readCsvLines(in, ArticleCount, ArticlesCsvMaxLineLength);
    // One conversion for the file: one byte a character, so each line stands at the same place
    // in the text as in the bytes.
    const qsizetype used =
        read.lines.empty() ? 0 : read.lines.back().start + read.lines.back().length;
    const QString text = fromCp1251(read.bytes.first(used));
    int row = 0;
    for (const CsvLines::Line& line : read.lines) {
        ++row;
        const QStringList fields =
            csvFields(QStringView(text).mid(line.start, line.length), 4, separator);
        for (int c = 0; c < 4; ++c) {
            sgArticles.setCell(c, row, fileText(fields[c]));
        }
        const QString& tax = fields[3];
        if (startsWithTaxDigit(tax)) {
            const auto index = StrToInt(tax);
            if (!index) {
                throw PlatformError(QStringLiteral("'%1' nije ispravan ceo broj.").arg(tax));
            }
            // A number past the nine letters leaves the tax cell empty.
            sgArticles.setCell(3, row,
                               *index <= 8 ? TaxLetters()[static_cast<size_t>(*index)] : QString());
        }
    }
    // The rows before the line that stopped the reading are filled.
    if (read.tooLong) {
        throw PlatformError(tooLongText(row + 1));
    }
    if (!read.deviceError.isEmpty()) {
        throw PlatformError(read.deviceError);
    }
    return row;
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
        loadArticlesCsv(file, grid, c_.regional.listSeparator());
        file.close();
        c_.dialogs.messageBox(NoticeCaption, LoadedText);
    }
    grid.select(grid.selectedCol(), 1);
    grid.select(1, 1);
    ShowArticleRow(c_.w, 1);
}

}  // namespace tarvik
