#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "cli/export_table.h"

namespace tarvik::cli {

// The export's options as given, before they are checked.
struct ExportArguments {
    QString database;
    QString from;
    QString to;
    QString by;
    QString pdf;
    QString only;
    bool json = false;
    bool undated = false;
};

// The export as checked: the database, the period and printers, the grouping and the files.
struct ExportOptions {
    // Empty: the default database.
    QString databaseUrl;
    // What the table and the PDF print, and no more.
    ExportRequest request;
    ExportGrouping grouping = ExportGrouping::Printer;
    bool json = false;
    // The table's file (CSV, or JSON with --json) and the PDF summary; empty: not written.
    QString path;
    QString pdfPath;
};

// Checks the export's options and its file arguments (at most one, the table's file); what
// is wrong, or nothing. Output files are checked by the caller.
std::optional<QString> exportOptionsProblem(const ExportArguments& given, const QStringList& files,
                                            ExportOptions& out);

}  // namespace tarvik::cli
