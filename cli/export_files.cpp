/*
 * Renders an export table as the bytes of a CSV or a JSON file. Both walk the same columns and
 * rows, and the column's kind decides how a cell is read, unless the cell is flagged as undated.
 * CSV cells go through csvText() and follow the regional settings; JSON values go through
 * putJson() in fixed formats. Neither touches the disk: the caller gets the finished bytes.
 */
#include "cli/export_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/profile_values.h"
#include "files/csv_field.h"
#include "files/report_csv.h"
#include "link/encodings.h"

namespace tarvik::cli {

namespace {

using Kind = ExportColumn::Kind;

// What a cell standing for the records without a valid date reads.
const QString UndatedText = QStringLiteral("bez datuma");

QString csvText(const ExportColumn& column, const ExportCell& cell, const Regional& regional) {
    // Tested before the kind, so the undated group reads the same whether its column holds dates
    // or text.
    if (cell.undated) {
        return UndatedText;
    }
    switch (column.kind) {
        case Kind::Text:
            return cell.text;
        case Kind::Date:
            return regional.shortDate(cell.date);
        case Kind::Amount:
            // The number is in hundredths and must not be negative: the unsigned cast would turn
            // -1 into a huge amount.
            return AmountText(static_cast<uint64_t>(cell.number), regional.decimalSeparator());
        default:
            return QString::number(cell.number);
    }
}

void putJson(QJsonObject& object, const ExportColumn& column, const ExportCell& cell) {
    if (cell.undated) {
        // The column's own key is left out here, so a reader of the JSON has to expect it to be
        // absent.
        object[QStringLiteral("undated")] = true;
        return;
    }
    switch (column.kind) {
        case Kind::Text:
            object[column.key] = cell.text;
            break;
        case Kind::Date:
            object[column.key] = cell.date.toString(Qt::ISODate);
            break;
        case Kind::Amount:
            // With the key `amount`, 12345 hundredths give `amount` 12345 and `amount_text`
            // "123.45".
            object[column.key] = qint64(cell.number);
            object[column.key + QStringLiteral("_text")] =
                pointText(static_cast<uint64_t>(cell.number));
            break;
        default:
            object[column.key] = qint64(cell.number);
            break;
    }
}

}  // namespace

QByteArray exportCsv(const ExportTable& table, const Regional& regional) {
    const QChar separator = reportFieldSeparator(regional);
    QString text;
    // Takes a function from column index to text, so that header, body and total rows share one
    // way of separating, quoting and ending a line.
    const auto line = [&](const auto& cellText) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0) {
                text += separator;
            }
            text += csvField(cellText(c), separator);
        }
        text += QStringLiteral("\r\n");
    };
    line([&](size_t c) { return table.columns[c].header; });
    for (const auto& row : table.rows) {
        line([&](size_t c) { return csvText(table.columns[c], row[c], regional); });
    }
    // Summed columns show their total, the first column carries the label and the others stay
    // empty, which keeps the total row as wide as the rest. If the first column were summed, its
    // figure would take the label's place.
    line([&](size_t c) {
        if (table.columns[c].summed()) {
            return csvText(table.columns[c], table.total[c], regional);
        }
        if (c > 0) {
            return QString();
        }
        return table.undatedIncluded ? QStringLiteral("Ukupno sa zapisima bez datuma")
                                     : QStringLiteral("Ukupno");
    });
    // A byte-order mark first, so that spreadsheets take the file as UTF-8.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray exportJson(const ExportData& data, const ExportTable& table) {
    QJsonArray rows;
    for (const auto& row : table.rows) {
        QJsonObject object;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            putJson(object, table.columns[c], row[c]);
        }
        rows.append(object);
    }
    QJsonObject total;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        // A column without a sum gets no key in `total`, where the CSV keeps an empty field.
        if (table.columns[c].summed()) {
            putJson(total, table.columns[c], table.total[c]);
        }
    }
    QJsonArray printers;
    for (const ExportPrinter& printer : data.printers) {
        printers.append(printer.name);
    }
    QJsonObject document{{QStringLiteral("by"), exportGroupingName(table.grouping)},
                         {QStringLiteral("from"), data.request.from.toString(Qt::ISODate)},
                         {QStringLiteral("to"), data.request.to.toString(Qt::ISODate)},
                         {QStringLiteral("printers"), printers},
                         {QStringLiteral("rows"), rows},
                         {QStringLiteral("total"), total},
                         {QStringLiteral("undated"), qint64(table.undated)},
                         {QStringLiteral("undated_included"), table.undatedIncluded}};
    return QJsonDocument(document).toJson();
}

}  // namespace tarvik::cli
