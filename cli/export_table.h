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

struct ExportCell {
    QString text;
    QDate date;
    int64_t number = 0;
};

// The rows of an export with their sums; `undated` counts the records of the kind summed
// (daily reports or tickets) that are left out because their stamp makes no valid date.
struct ExportTable {
    ExportGrouping grouping = ExportGrouping::Printer;
    std::vector<ExportColumn> columns;
    std::vector<std::vector<ExportCell>> rows;
    // One cell per column; only those of summed columns hold a value.
    std::vector<ExportCell> total;
    int64_t undated = 0;
};

// The table of the grouping: every printer, or every day of the period, has a row, also one
// without reports; conductors and articles have a row where they sold a ticket.
ExportTable exportTable(const ExportData& data, ExportGrouping grouping);

// What is said on standard error of the records left out; empty when there are none.
QString undatedNote(const ExportTable& table);

}  // namespace tarvik::cli
