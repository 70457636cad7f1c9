#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "store/export_rows.h"

namespace tarvik::cli {

// What the rows of an export are: one per printer, per day, or per printer and conductor or
// article (a conductor's or an article's number names an entry of one printer's tables).
enum class ExportGrouping { Printer, Day, Conductor, Article };

std::optional<ExportGrouping> exportGroupingNamed(const QString& name);
QString exportGroupingName(ExportGrouping grouping);

// A column of the table: its header in the CSV file, its key in JSON, what it holds.
struct ExportColumn {
    enum class Kind { Text, Date, Key, Count, Amount };
    QString header;
    QString key;
    Kind kind;
    bool summed() const { return kind == Kind::Count || kind == Kind::Amount; }
};

// A cell holds the value of its column, or (`undated`) names the records whose stamp makes no
// valid date in place of a date, a note, a conductor or an article.
struct ExportCell {
    QString text;
    QDate date;
    int64_t number = 0;
    bool undated = false;
};

// The rows of an export with their sums. `undated` counts the records of the kind summed
// (daily reports or tickets) whose stamp makes no valid date; `undatedIncluded` says whether
// they have their rows and are in the total, or are left out.
struct ExportTable {
    ExportGrouping grouping = ExportGrouping::Printer;
    std::vector<ExportColumn> columns;
    std::vector<std::vector<ExportCell>> rows;
    // One cell per column; only those of summed columns hold a value.
    std::vector<ExportCell> total;
    int64_t undated = 0;
    bool undatedIncluded = false;
};

// The table of the grouping: every printer, or every day of the period, has a row, also one
// without reports; conductors and articles have a row where they sold a ticket. With the
// undated records included, each printer holding some has a row of them after its own rows
// (the day grouping: one row of all printers' after the last day), and the total counts them.
ExportTable exportTable(const ExportData& data, ExportGrouping grouping);

// What is said on standard error of the records left out; empty when none are.
QString undatedNote(const ExportTable& table);

}  // namespace tarvik::cli
