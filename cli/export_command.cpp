/*
 * Runs one export from database to files and turns the failures it meets into a message on
 * standard error and an exit status. Connection, query, table and files follow in that order, so a
 * failed query or an unknown printer ends the run before a file is touched. The table's file is
 * written before the PDF, and it stays in place if the PDF then fails.
 */
#include "cli/export_command.h"

#include <cstdio>

#include "cli/export_files.h"
#include "cli/export_pdf.h"
#include "cli/printer_job.h"
#include "files/atomic_file.h"
#include "store/database_reader.h"
#include "store/database_url.h"
#include "store/export_queries.h"
#include "store/harvest_database.h"
#include "store/sql_statement.h"
#include "window/platform_error.h"

namespace tarvik::cli {

namespace {

void tell(const QString& text) {
    std::fputs((QStringLiteral("tarvik-ticket-cli: ") + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// The connection to a database that harvests made, read-only, or nothing after telling why.
std::unique_ptr<SqlConnection> openHarvested(const QString& url) {
    QString error;
    // A URL that does not parse is not repeated: it may hold a password.
    const auto parsed = DatabaseUrl::parse(url, &error);
    if (!parsed) {
        tell(error);
        return nullptr;
    }
    auto connection = openReader(*parsed, &error);
    if (!connection) {
        tell(QStringLiteral("%1: %2").arg(url, error));
    }
    return connection;
}

}  // namespace

int runExport(const ExportOptions& options, const Regional& regional) {
    const QString url =
        options.databaseUrl.isEmpty() ? HarvestDatabase::defaultUrl() : options.databaseUrl;
    const auto connection = openHarvested(url);
    if (!connection) {
        return UsageOrFile;
    }
    ExportData data;
    QStringList unknown;
    try {
        data = readExport(*connection, options.request, &unknown);
    } catch (const SqlFailure& failure) {
        tell(QStringLiteral("%1: %2").arg(url, describe(failure.error())));
        return UsageOrFile;
    }
    // One unknown name refuses the whole export, so a misspelt --only cannot give files that
    // quietly lack a printer.
    if (!unknown.isEmpty()) {
        tell(QStringLiteral("baza nema stampac(e) iz --only: %1").arg(unknown.join(u',')));
        return UsageOrFile;
    }
    const ExportTable table = exportTable(data, options.grouping);
    try {
        if (!options.path.isEmpty()) {
            // The JSON also takes the data, because the period and the printers' names are not
            // read from the table.
            replaceFileContents(
                options.path, options.json ? exportJson(data, table) : exportCsv(table, regional));
        }
        if (!options.pdfPath.isEmpty()) {
            replaceFileContents(options.pdfPath, exportPdf(data, regional));
        }
    } catch (const PlatformError& error) {
        tell(error.message());
        return UsageOrFile;
    }
    // Only a notice: the files are written by now and the status stays Success.
    if (const QString note = undatedNote(table); !note.isEmpty()) {
        tell(note);
    }
    return Success;
}

}  // namespace tarvik::cli
