#pragma once

#include <QByteArray>

#include "cli/export_table.h"
#include "window/regional.h"

namespace tarvik::cli {

// The table as a CSV file in the user's formats, like the window's read-out files: the
// regional field separator, dates in the short date format, amounts with the regional decimal
// separator, Windows-1251, CR LF. A header row first and a total row ("Ukupno") last; a text
// holding the separator, a quote or a line end is quoted.
QByteArray exportCsv(const ExportTable& table, const Regional& regional);

// The table as one JSON document in fixed formats, whatever the locale: ISO dates, amounts in
// hundredths (`amount`) and as a decimal text with a point (`amount_text`).
QByteArray exportJson(const ExportData& data, const ExportTable& table);

}  // namespace tarvik::cli
