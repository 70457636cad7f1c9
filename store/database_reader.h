#pragma once

#include <QString>
#include <memory>

#include "store/database_url.h"
#include "store/sql_connection.h"

namespace tarvik {

// Opens a database that harvests made for reading only (`harvest-status`, `export`): it never
// creates a database, never changes its schema and writes nothing, so a reader needs no more
// than read permission on an SQLite file and SELECT on PostgreSQL's tables. Nothing and the
// reason in Serbian when the SQLite file is not there ("baza ne postoji"), the database cannot
// be reached, no harvest has made its schema yet, or the schema is another version than this
// program reads.
std::unique_ptr<SqlConnection> openReader(const DatabaseUrl& url, QString* error);

}  // namespace tarvik
