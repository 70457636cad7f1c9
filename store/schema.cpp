/*
 * Holds the schema as a list of migrations and turns their text into the SQL of one database. The
 * macros write the repeated column definitions at compile time, by joining string literals; the
 * words in braces stay in the text until dialectText replaces them at run time. A caller therefore
 * passes each statement through dialectText before running it, as neither database understands the
 * braces.
 */
#include "store/schema.h"

namespace tarvik {

// The migration statements are laid out as SQL, not as the formatter would break them.
// clang-format off

// The raw bytes of a stamp, then its reading (NULL when the bytes make no valid moment).
#define TARVIK_STAMP_COLUMNS(p)                                                 \
    p "_minute SMALLINT NOT NULL CHECK (" p "_minute BETWEEN 0 AND 255), "      \
    p "_hour SMALLINT NOT NULL CHECK (" p "_hour BETWEEN 0 AND 255), "          \
    p "_day SMALLINT NOT NULL CHECK (" p "_day BETWEEN 0 AND 255), "            \
    p "_month SMALLINT NOT NULL CHECK (" p "_month BETWEEN 0 AND 255), "        \
    p "_year SMALLINT NOT NULL CHECK (" p "_year BETWEEN 0 AND 255), "          \
    p " {wall_clock}, "
// Takes a string literal: TARVIK_U16("number") becomes number INTEGER NOT NULL CHECK (number
// BETWEEN 0 AND 65535) and a comma. Because of that comma another column or constraint has to
// follow. INTEGER, because PostgreSQL's SMALLINT ends at 32767.
#define TARVIK_U16(c) c " INTEGER NOT NULL CHECK (" c " BETWEEN 0 AND 65535), "
// BIGINT, because PostgreSQL's INTEGER ends at 2147483647, about half of this range.
#define TARVIK_U32(c) c " BIGINT NOT NULL CHECK (" c " BETWEEN 0 AND 4294967295), "

// The order matters twice. Versions must rise, since the last entry is taken as the newest; within
// an entry a table comes after those it references, so printers and harvest_runs lead. A database
// that has recorded a version skips that entry from then on, so a change to the tables needs a new
// entry at the end. A record's key is its printer and number, so two printers may both hold number
// 5, while one printer holds it once per kind.
const std::vector<Migration>& migrations() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Migration> kMigrations{
        {1,
         "printers, harvest runs, daily reports, tickets, gaps, conflicts, state and conductor "
         "totals",
         {
             "CREATE TABLE printers ("
                 "id {id}, name TEXT NOT NULL UNIQUE, port TEXT NOT NULL, "
                 "note TEXT NOT NULL DEFAULT '', first_seen {moment} NOT NULL, "
                 "last_seen {moment})",

             "CREATE TABLE harvest_runs ("
                 "id {id}, printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "started {moment} NOT NULL, ended {moment}, "
                 "outcome TEXT NOT NULL CHECK (outcome <> ''), "
                 "reports_added INTEGER NOT NULL DEFAULT 0, "
                 "tickets_added INTEGER NOT NULL DEFAULT 0, "
                 "gaps INTEGER NOT NULL DEFAULT 0, conflicts INTEGER NOT NULL DEFAULT 0, "
                 "message TEXT NOT NULL DEFAULT '')",
             "CREATE INDEX harvest_runs_by_printer ON harvest_runs (printer_id, started)",

             "CREATE TABLE daily_reports ("
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 TARVIK_U16("number")
                 TARVIK_STAMP_COLUMNS("stamp")
                 TARVIK_U16("tickets")
                 TARVIK_U32("tickets_in_all")
                 "amount BIGINT NOT NULL CHECK (amount >= 0), "
                 "run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "PRIMARY KEY (printer_id, number))",
             "CREATE INDEX daily_reports_by_stamp ON daily_reports (stamp)",

             "CREATE TABLE tickets ("
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 TARVIK_U16("number")
                 TARVIK_STAMP_COLUMNS("stamp")
                 TARVIK_U16("report")
                 TARVIK_U16("article")
                 TARVIK_U16("ordinal")
                 TARVIK_U32("tickets_in_all")
                 TARVIK_U16("discount")
                 "conductor SMALLINT NOT NULL CHECK (conductor BETWEEN 0 AND 255), "
                 "run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "PRIMARY KEY (printer_id, number))",
             // A period's tickets in order of time, with what the export groups them by, read
             // from the index alone.
             "CREATE INDEX tickets_by_stamp ON tickets (stamp, printer_id, conductor, article)",

             "CREATE TABLE record_gaps ("
                 "id {id}, run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "kind TEXT NOT NULL CHECK (kind IN ('report', 'ticket')), "
                 "number INTEGER NOT NULL, UNIQUE (run_id, kind, number))",
             "CREATE INDEX record_gaps_by_printer ON record_gaps (printer_id, kind, number)",

             // The values a printer reported for a record held otherwise; the columns of the
             // other kind stay NULL.
             "CREATE TABLE record_conflicts ("
                 "id {id}, run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "kind TEXT NOT NULL CHECK (kind IN ('report', 'ticket')), "
                 TARVIK_U16("number")
                 TARVIK_STAMP_COLUMNS("stamp")
                 "tickets INTEGER, tickets_in_all BIGINT, amount BIGINT, "
                 "report INTEGER, article INTEGER, ordinal INTEGER, discount INTEGER, "
                 "conductor SMALLINT)",
             "CREATE INDEX record_conflicts_by_printer "
                 "ON record_conflicts (printer_id, kind, number)",

             "CREATE TABLE state_snapshots ("
                 "run_id BIGINT PRIMARY KEY REFERENCES harvest_runs (id), "
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "taken {moment} NOT NULL, "
                 TARVIK_U16("report")
                 TARVIK_U16("tickets_in_period")
                 TARVIK_U32("tickets_in_all")
                 TARVIK_U16("last_ticket")
                 TARVIK_STAMP_COLUMNS("article_reset")
                 TARVIK_STAMP_COLUMNS("turnover_reset")
                 "grand_total BIGINT NOT NULL CHECK (grand_total >= 0))",
             "CREATE INDEX state_snapshots_by_printer ON state_snapshots (printer_id, taken)",

             "CREATE TABLE conductor_totals ("
                 "run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "conductor SMALLINT NOT NULL CHECK (conductor BETWEEN 0 AND 255), "
                 TARVIK_U16("quantity")
                 "amount BIGINT NOT NULL CHECK (amount >= 0), "
                 "PRIMARY KEY (run_id, conductor))",
         }},
    };
    return kMigrations;
}

// clang-format on

#undef TARVIK_STAMP_COLUMNS
#undef TARVIK_U16
#undef TARVIK_U32

// Plain text replacement wherever one of the three words in braces occurs; text without them comes
// back unchanged. On SQLite "id {id}, name TEXT" becomes "id INTEGER PRIMARY KEY, name TEXT".
QString dialectText(const char* text, bool postgresql) {
    QString sql = QString::fromLatin1(text);
    if (postgresql) {
        // Includes PRIMARY KEY, so a table that uses {id} must not declare another. BY DEFAULT
        // still lets an insert supply its own id.
        sql.replace(QLatin1String("{id}"),
                    QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        sql.replace(QLatin1String("{moment}"), QLatin1String("TIMESTAMPTZ"));
        // Has no time zone, so the session's zone does not shift the printer's reading.
        sql.replace(QLatin1String("{wall_clock}"), QLatin1String("TIMESTAMP"));
    } else {
        // SQLite generates the key only when the type is exactly INTEGER, which makes the column
        // the row id itself; BIGINT would not.
        sql.replace(QLatin1String("{id}"), QLatin1String("INTEGER PRIMARY KEY"));
        // Text sorts by time here because momentValue and wallClockValue write fixed-width fields
        // from the year down, so the indexes on time keep their order.
        sql.replace(QLatin1String("{moment}"), QLatin1String("TEXT"));
        sql.replace(QLatin1String("{wall_clock}"), QLatin1String("TEXT"));
    }
    return sql;
}

}  // namespace tarvik
