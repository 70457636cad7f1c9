/*
 * Lists the steps that build the database schema and puts their SQL into the words of PostgreSQL
 * or SQLite. The statements are string literals, joined at compile time from macros for the
 * columns that recur; the macros end with the list. Types that differ stay in braces until
 * dialectText replaces them, so a statement has to pass through it before it is run. Within a step
 * the order is statements, then the program's own step, then afterStep, and step 2 depends on that
 * order.
 */
#include "store/schema.h"

#include "store/printer_merge.h"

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
// The same columns by name alone.
#define TARVIK_STAMP_NAMES \
    "stamp_minute, stamp_hour, stamp_day, stamp_month, stamp_year, stamp, "
// An unsigned 16-bit value. INTEGER, as PostgreSQL's SMALLINT ends at 32767; the CHECK keeps the
// range in both databases. The name must be a string literal: TARVIK_U16("report") becomes "report
// INTEGER NOT NULL CHECK (report BETWEEN 0 AND 65535), ". The text ends in a comma, so another
// column or a constraint has to follow it.
#define TARVIK_U16(c) c " INTEGER NOT NULL CHECK (" c " BETWEEN 0 AND 65535), "
// An unsigned 32-bit value, BIGINT because PostgreSQL's INTEGER ends at 2147483647, about half of
// what is needed.
#define TARVIK_U32(c) c " BIGINT NOT NULL CHECK (" c " BETWEEN 0 AND 4294967295), "

// The steps build on each other: step 2 copies and alters the tables of step 1, and step 3 adds a
// column to its harvest_runs. Within step 1, printers comes first and harvest_runs second, because
// the later tables refer to them. record_conflicts has no unique key over its values; it is
// storeConflicts that keeps equal ones out. Its index in step 2 has the columns in the order of
// that function's query: printer, history and kind fixed, then a range of numbers.
const std::vector<Migration>& migrations() {
    // Step 2 remakes the record tables in a fixed order: create, copy, drop, rename, index. The
    // copy needs the old table, the rename needs its name free, and the indexes go with the
    // dropped table, so they are made again last. A report once keyed (printer 2, number 5)
    // becomes (2, 1, 5), which leaves (2, 2, 5) free for the next history. The keys are named
    // because PostgreSQL would otherwise name them after the "_new" tables and keep that name
    // through the rename. Gaps and conflicts have keys without the history, so an added column is
    // enough there.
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
        {2,
         "printer histories (a reset memory or another printer in the vehicle starts one) and "
         "printer names compared letter case aside",
         {
             // A history of a printer's numbering: 1 from its first harvest, the next one when
             // its numbering started again. `began` is the day of its first record (the
             // harvest's day when that stamp makes no valid date).
             "CREATE TABLE printer_histories ("
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "history INTEGER NOT NULL CHECK (history >= 1), "
                 "found {moment} NOT NULL, began {day} NOT NULL, "
                 "reason TEXT NOT NULL CHECK (reason IN ('first', 'numbering-went-back', "
                     "'records-differ')), "
                 "run_id BIGINT REFERENCES harvest_runs (id), "
                 "PRIMARY KEY (printer_id, history))",

             // The record tables are keyed by history too: made anew, as SQLite cannot change
             // a key, every record held so far in history 1.
             "CREATE TABLE daily_reports_new ("
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "history INTEGER NOT NULL CHECK (history >= 1), "
                 TARVIK_U16("number")
                 TARVIK_STAMP_COLUMNS("stamp")
                 TARVIK_U16("tickets")
                 TARVIK_U32("tickets_in_all")
                 "amount BIGINT NOT NULL CHECK (amount >= 0), "
                 "run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "CONSTRAINT daily_reports_key PRIMARY KEY (printer_id, history, number))",
             "INSERT INTO daily_reports_new (printer_id, history, number, " TARVIK_STAMP_NAMES
                 "tickets, tickets_in_all, amount, run_id) "
                 "SELECT printer_id, 1, number, " TARVIK_STAMP_NAMES
                 "tickets, tickets_in_all, amount, run_id FROM daily_reports",
             "DROP TABLE daily_reports",
             "ALTER TABLE daily_reports_new RENAME TO daily_reports",
             "CREATE INDEX daily_reports_by_stamp ON daily_reports (stamp)",

             "CREATE TABLE tickets_new ("
                 "printer_id BIGINT NOT NULL REFERENCES printers (id), "
                 "history INTEGER NOT NULL CHECK (history >= 1), "
                 TARVIK_U16("number")
                 TARVIK_STAMP_COLUMNS("stamp")
                 TARVIK_U16("report")
                 TARVIK_U16("article")
                 TARVIK_U16("ordinal")
                 TARVIK_U32("tickets_in_all")
                 TARVIK_U16("discount")
                 "conductor SMALLINT NOT NULL CHECK (conductor BETWEEN 0 AND 255), "
                 "run_id BIGINT NOT NULL REFERENCES harvest_runs (id), "
                 "CONSTRAINT tickets_key PRIMARY KEY (printer_id, history, number))",
             "INSERT INTO tickets_new (printer_id, history, number, " TARVIK_STAMP_NAMES
                 "report, article, ordinal, tickets_in_all, discount, conductor, run_id) "
                 "SELECT printer_id, 1, number, " TARVIK_STAMP_NAMES
                 "report, article, ordinal, tickets_in_all, discount, conductor, run_id "
                 "FROM tickets",
             "DROP TABLE tickets",
             "ALTER TABLE tickets_new RENAME TO tickets",
             "CREATE INDEX tickets_by_stamp ON tickets (stamp, printer_id, conductor, article)",

             "ALTER TABLE record_gaps ADD COLUMN history INTEGER NOT NULL DEFAULT 1 "
                 "CHECK (history >= 1)",
             "DROP INDEX record_gaps_by_printer",
             "CREATE INDEX record_gaps_by_printer "
                 "ON record_gaps (printer_id, history, kind, number)",
             "ALTER TABLE record_conflicts ADD COLUMN history INTEGER NOT NULL DEFAULT 1 "
                 "CHECK (history >= 1)",
             "DROP INDEX record_conflicts_by_printer",
             "CREATE INDEX record_conflicts_by_printer "
                 "ON record_conflicts (printer_id, history, kind, number)",

             // The name as names are compared; filled in by the program, which also makes one
             // printer of the names that differ in letter case alone.
             "ALTER TABLE printers ADD COLUMN name_key TEXT NOT NULL DEFAULT ''",
         },
         &keyPrintersByName,
         {
             "CREATE UNIQUE INDEX printers_by_name_key ON printers (name_key)",
         }},
        {3,
         "what a person must look at after each run",
         {
             // A JSON array of objects with "code" and "text"; '' for nothing (and for the runs
             // stored before).
             "ALTER TABLE harvest_runs ADD COLUMN attention TEXT NOT NULL DEFAULT ''",
         }},
    };
    // Built once, on the first call, and valid until the program ends, so callers may keep the
    // reference. The unique index on name_key stands in step 2's afterStep because the new column
    // starts with the same default in each row: with two printers the index would fail before
    // keyPrintersByName has filled in the keys.
    return kMigrations;
}

// clang-format on

#undef TARVIK_STAMP_COLUMNS
#undef TARVIK_STAMP_NAMES
#undef TARVIK_U16
#undef TARVIK_U32

// Plain text replacement, at each place a word occurs: "first_seen {moment} NOT NULL" becomes
// "first_seen TIMESTAMPTZ NOT NULL" or "first_seen TEXT NOT NULL". A word not listed here stays in
// the SQL as it is, braces included, so a new one needs a line in both branches. No replacement
// contains a word in braces, so the order of the lines does not matter.
QString dialectText(const char* text, bool postgresql) {
    // Latin-1 makes one character of each byte, which is right for the ASCII of the statements; a
    // letter outside ASCII, stored as UTF-8, would come out as several.
    QString sql = QString::fromLatin1(text);
    if (postgresql) {
        // BIGINT like the columns that refer to it. BY DEFAULT lets an INSERT give an id of its
        // own, which ALWAYS would refuse. The word brings PRIMARY KEY with it, so a table with
        // {id} can have no second one; record_gaps uses UNIQUE for that reason.
        sql.replace(QLatin1String("{id}"),
                    QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        sql.replace(QLatin1String("{moment}"), QLatin1String("TIMESTAMPTZ"));
        // Without a time zone, so the session's zone never shifts what the printer's clock showed;
        // a {moment} is a point in time and is converted.
        sql.replace(QLatin1String("{wall_clock}"), QLatin1String("TIMESTAMP"));
        sql.replace(QLatin1String("{day}"), QLatin1String("DATE"));
    } else {
        // Has to be exactly this type: only INTEGER PRIMARY KEY makes the column SQLite's rowid,
        // which is filled in when an INSERT leaves it out. With BIGINT it would not be.
        sql.replace(QLatin1String("{id}"), QLatin1String("INTEGER PRIMARY KEY"));
        // SQLite has no date types. The text forms run from year to second in fixed widths, so
        // comparing them as text, as the indexes on stamps and start times do, gives the order of
        // time.
        sql.replace(QLatin1String("{moment}"), QLatin1String("TEXT"));
        sql.replace(QLatin1String("{wall_clock}"), QLatin1String("TEXT"));
        sql.replace(QLatin1String("{day}"), QLatin1String("TEXT"));
    }
    return sql;
}

}  // namespace tarvik
