#pragma once

#include <QByteArray>

#include "cli/export_table.h"
#include "window/regional.h"

namespace tarvik::cli {

// The table as a CSV file in the user's formats, like the window's read-out files: the
// regional field separator, dates in the short date format, amounts with the regional decimal
// separator, CR LF; but UTF-8 after a byte-order mark, so that every letter of a name or note
// is kept. A header row first and a total row ("Ukupno", or "Ukupno sa zapisima bez datuma"
// when the undated records are counted) last; a cell standing for the undated records reads
// "bez datuma"; a text holding the separator, a quote or a line end is quoted.
QByteArray exportCsv(const ExportTable& table, const Regional& regional);

// The table as one JSON document in fixed formats, whatever the locale: ISO dates, amounts in
// hundredths (`amount`) and as a decimal text with a point (`amount_text`); a row of undated
// records has `undated` true in place of its date, note, conductor or article.
QByteArray exportJson(const ExportData& data, const ExportTable& table);

}  // namespace tarvik::cli
