#pragma once

#include <QString>

#include "store/sql_connection.h"

namespace tarvik {

// The newest schema version this program knows.
int knownSchemaVersion();

// Brings the database to the newest schema: the migrations it lacks, in order, in one
// transaction, each recorded in `schema_version`. On PostgreSQL an advisory lock makes a second
// program that opens the database meanwhile wait and then find the work done (SQLite's write
// lock does the same). A database of a newer schema is refused. False and the reason in Serbian.
bool migrate(SqlConnection& connection, QString* error);

}  // namespace tarvik
