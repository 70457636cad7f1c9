#pragma once

#include "cli/export_options.h"
#include "window/regional.h"

namespace tarvik::cli {

// export: reads the period's sums from the database (which it never writes) and writes the
// table's file and the PDF summary. What goes wrong, and the records left out, are told on
// standard error. The exit status: 0, or 2 for a database or file that fails.
int runExport(const ExportOptions& options, const Regional& regional);

}  // namespace tarvik::cli
