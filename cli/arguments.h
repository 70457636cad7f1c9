#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "cli/commands.h"
#include "cli/export_options.h"
#include "cli/printer.h"

namespace tarvik::cli {

// The command line as given: the printers (of --port and of --fleet, in the order of the
// options), the options and the command with its arguments.
struct Arguments {
    QList<Printer> printers;
    QString tracePath;
    bool quiet = false;
    bool json = false;
    bool help = false;
    bool version = false;
    Command command;
    // The command's file before %p is put in.
    QString pathPattern;
    // export: what it reads and writes.
    ExportOptions exportOptions;
};

// What is wrong with a command line, and whether the usage text helps (it does not for a file
// that cannot be read or written, a fault in the inventory, or two ports naming one printer).
struct ArgumentError {
    QString text;
    bool showUsage = true;
};

// Parses the arguments (without the program name) and checks all that can be checked before a
// port or the database is opened: the ports (relative paths resolved), the fleet inventory and
// the names that --only picks from it (read here), the range, the profile named by restore or
// diff (read here), export's period and database URL, and that every output file can be
// written. Nothing when all is well.
std::optional<ArgumentError> parseArguments(const QStringList& args, Arguments& out);
// The file name for one printer: %p becomes its label.
QString pathForPort(const QString& pattern, const QString& label);

QString usageText();

}  // namespace tarvik::cli
