#include "files/articles_csv.h"

#include <QFile>
#include <QIODevice>

#include "files/atomic_file.h"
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

QString quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(Quote, TwoQuotes);
    return Quote + doubled + Quote;
}

// The number, price and counter fields are written as they are. One that holds the separator
// or a double quote (possible only with unusual settings or loaded text) is quoted, so that a
// load gives it back instead of shifting the fields behind it.
QString plain(const QString& text, QChar separator) {
    return text.contains(separator) || text.contains(Quote) ? quoted(text) : text;
}

QString unquoted(QString field) {
    if (!field.isEmpty() && field.startsWith(Quote) && field.endsWith(Quote)) {
        field = field.mid(1, field.size() - 2);
    }
    if (field.size() > 1) {
        field.replace(TwoQuotes, QString(Quote));
    }
    return field;
}

// Reads one line ended by CR LF, LF or CR; false at the end of the input.
bool readLine(QIODevice& in, QByteArray& line) {
    line.clear();
    char ch = 0;
    bool any = false;
    while (in.getChar(&ch)) {
        any = true;
        if (ch == '\n') {
            return true;
        }
        if (ch == '\r') {
            char next = 0;
            if (in.peek(&next, 1) == 1 && next == '\n') {
                in.getChar(&next);
            }
            return true;
        }
        line.append(ch);
    }
    if (!in.atEnd()) {
        throw PlatformError(in.errorString());
    }
    return any;
}

bool startsWithTaxDigit(const QString& text) {
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('8');
}

}  // namespace

QByteArray articlesCsvBytes(const Grid& sgArticles, QChar separator) {
    QByteArray bytes;
    // The tax field is quoted like the name, its quotes doubled too: a typed tax cell holds one
    // letter, but a loaded one may hold any text, and an odd quote would swallow the fields
    // behind it on the next load.
    for (int r = 1; r <= ArticleCount; ++r) {
        const QString line =
            plain(sgArticles.cell(0, r), separator) + separator + quoted(sgArticles.cell(1, r)) +
            separator + plain(sgArticles.cell(2, r), separator) + separator +
            quoted(sgArticles.cell(3, r)) + separator + plain(sgArticles.cell(4, r), separator) +
            separator + plain(sgArticles.cell(5, r), separator) + QStringLiteral("\r\n");
        bytes.append(toCp1251(line));
    }
    return bytes;
}

QStringList csvFields(const QString& line, int count, QChar separator) {
    QStringList fields;
    QString current;
    bool inQuotes = false;
    for (const QChar ch : line) {
        if (ch == Quote) {
            inQuotes = !inQuotes;
        } else if (ch == separator && !inQuotes) {
            fields.append(unquoted(current));
            current.clear();
            if (fields.size() == count) {
                return fields;
            }
            continue;
        }
        current.append(ch);
    }
    fields.append(unquoted(current));
    while (fields.size() < count) {
        fields.append(QString());
    }
    return fields;
}

int loadArticlesCsv(QIODevice& in, Grid& sgArticles, QChar separator) {
    int row = 0;
    QByteArray bytes;
    while (row < ArticleCount && readLine(in, bytes)) {
        ++row;
        const QStringList fields = csvFields(fromCp1251(bytes), 4, separator);
        for (int c = 0; c < 4; ++c) {
            sgArticles.setCell(c, row, fields[c]);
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
        if (!file.open(QIODevice::ReadOnly)) {
            throw PlatformError(QStringLiteral("%1: %2").arg(*path, file.errorString()));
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
