/*
 * Renames a printer in the database and turns the result into an exit status. Opening and renaming
 * fill the same error text, so either failure ends as one stderr line and UsageOrFile.
 */
#include "cli/rename_command.h"

#include <cstdio>

#include "cli/harvest.h"
#include "store/harvest_database.h"

namespace tarvik::cli {

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

}  // namespace

int runRename(const Command& command) {
    const QString url =
        command.database.isEmpty() ? HarvestDatabase::defaultUrl() : command.database;
    QString error;
    const std::unique_ptr<HarvestDatabase> database = HarvestDatabase::open(url, &error);
    // A failed open short-circuits here, so rename is never called through a null pointer.
    if (!database || !database->rename(command.oldName, command.newName, &error)) {
        printLine(stderr, QStringLiteral("%1: %2").arg(urlWithoutSecret(url), error));
        return UsageOrFile;
    }
    printLine(
        stdout,
        QStringLiteral("stampac %1 se u bazi sada zove %2").arg(command.oldName, command.newName));
    return Success;
}

}  // namespace tarvik::cli
