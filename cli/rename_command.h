#pragma once

#include "cli/commands.h"

namespace tarvik::cli {

// rename OLD NEW: the database's printer OLD takes the name NEW, with all the database holds of
// it. The exit status: 0, or 2 for a database that fails, an OLD the database does not know or
// a NEW that another printer has (names compared letter case aside).
int runRename(const Command& command);

}  // namespace tarvik::cli
