#pragma once

#include "store/sql_transaction.h"

namespace tarvik {

// The migration's step that SQL cannot take: each printer's name key (its name compared
// letter case aside, as the program compares names), one printer of those whose names differ in
// letter case alone, and history 1 of every printer.
//
// Printers of one name in two spellings become the one seen first: the other's runs, state
// snapshots, totals, gaps and conflicts move to it, and so do its records of numbers the first
// does not hold; a record the first holds alike is the doubled copy and goes, one held otherwise
// becomes a conflict (read by the run that stored it). The name, port and note are those of the
// printer harvested last.
void keyPrintersByName(SqlTransaction& transaction);

}  // namespace tarvik
