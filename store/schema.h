#pragma once

#include <QString>
#include <vector>

#include "store/sql_transaction.h"

namespace tarvik {

// One step of the schema. Its statements are written once for both databases; the words in
// braces stand for the column types that differ:
//   {id}          a generated 64-bit key
//   {moment}      a moment in UTC (PostgreSQL timestamptz; SQLite text "YYYY-MM-DD HH:MM:SS.SSSZ")
//   {wall_clock}  a printer's clock reading, no time zone (PostgreSQL timestamp; SQLite text
//                 "YYYY-MM-DD HH:MM:SS")
//   {day}         a day (PostgreSQL date; SQLite text "YYYY-MM-DD")
// A step that SQL alone cannot take (a text compared as the program compares it) runs in the
// program after the statements, and `afterStep`'s statements after it.
struct Migration {
    int version;
    const char* description;
    std::vector<const char*> statements;
    void (*step)(SqlTransaction& transaction) = nullptr;
    std::vector<const char*> afterStep = {};
};

// Every migration, oldest first; the last one's version is the schema this program knows.
const std::vector<Migration>& migrations();

// A statement of a migration in the words of one database.
QString dialectText(const char* text, bool postgresql);

}  // namespace tarvik
