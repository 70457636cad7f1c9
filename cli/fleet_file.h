#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "cli/printer.h"

namespace tarvik::cli {

// The largest fleet inventory read; a larger one is refused before it is read.
inline constexpr qint64 MaxFleetBytes = 1024 * 1024;
// The longest printer name: it goes into file names (%p) and the database.
inline constexpr int MaxPrinterNameLength = 64;

// The fleet inventory, a text file (UTF-8) the administrator edits: one printer a line,
//     NAME PORT [NOTE]
// the fields separated by spaces or tabs, the note the rest of the line. Blank lines and lines
// whose first non-blank character is '#' are skipped. A relative port path is taken from the
// inventory's folder.

// Reads the inventory at `path` into `printers` (labels its names, origins FILE:LINE). The
// empty text on success, else what is wrong, after the file name and line.
QString readFleet(const QString& path, QList<Printer>& printers);
// The same for the text of an inventory named `fileName` whose folder is `folder`.
QString parseFleet(const QByteArray& text, const QString& fileName, const QString& folder,
                   QList<Printer>& printers);
// What is wrong with a printer's name: none, a character outside A-Z, a-z, 0-9, '.', '_' and '-',
// a '.' or '-' first, more than MaxPrinterNameLength characters. Empty when nothing is.
QString printerNameProblem(const QString& name);

}  // namespace tarvik::cli
