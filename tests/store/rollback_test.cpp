/*
 * Makes stores fail at chosen statements and checks that the database is left exactly as it was. A
 * trigger put in over a raw connection refuses one kind of statement on one table, store() runs
 * into it on its own connection, and text copies of all the rows from before and after are
 * compared. The trigger is then removed, so that the next point can put in its own under the same
 * name. At the end the same connection must still be able to complete a store.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {
namespace {

const QString kBus = QStringLiteral("bus-3");

// Every row of every table, as text: what must not change when a store fails.
QStringList everything(RawDatabase& raw) {
    // Each row begins with the name of its table, so equal rows of two tables stay distinct, and
    // NULL is written out, so it differs from an empty text.
    QStringList rows;
    for (const char* table : {"printers", "harvest_runs", "daily_reports", "tickets", "record_gaps",
                              "record_conflicts", "state_snapshots", "conductor_totals"}) {
        for (const QVariantList& row :
             raw.rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)))) {
            QStringList values{QString::fromLatin1(table)};
            for (const QVariant& value : row) {
                values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
            }
            rows << values.join(QLatin1Char('|'));
        }
    }
    // SELECT without ORDER BY promises no order, so two copies of the same rows could differ
    // without this.
    rows.sort();
    return rows;
}

// Makes the database refuse the statement `event` ("INSERT" or "UPDATE") on `table`.
bool injectFailure(RawDatabase& raw, const QString& event, const QString& table) {
    // SQLite takes the failing statement inside the trigger itself. RAISE(ABORT) undoes the
    // current statement but leaves the transaction open, so the earlier statements of the store go
    // away only if store() rolls back.
    if (!raw.postgresql()) {
        return raw.run(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")
                           .arg(event, table));
    }
    // PostgreSQL needs a function for the trigger to call, so that is created first. FOR EACH ROW
    // makes it fire for rows; a trigger without it fires once per statement, even for one that
    // touches no row.
    return raw.run(
               QStringLiteral("CREATE FUNCTION injected_failure() RETURNS trigger LANGUAGE "
                              "plpgsql AS $$ BEGIN RAISE EXCEPTION 'injected failure'; END $$")) &&
           raw.run(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 FOR EACH ROW "
                                  "EXECUTE FUNCTION injected_failure()")
                       .arg(event, table));
}

bool removeFailure(RawDatabase& raw, const QString& table) {
    if (!raw.postgresql()) {
        return raw.run(QStringLiteral("DROP TRIGGER injected_failure"));
    }
    // In PostgreSQL a trigger is named together with its table, and the function cannot be dropped
    // while the trigger still depends on it, hence this order.
    return raw.run(QStringLiteral("DROP TRIGGER injected_failure ON %1").arg(table)) &&
           raw.run(QStringLiteral("DROP FUNCTION injected_failure()"));
}

// A harvest of the held printer that writes to every table: new records, records held alike and
// otherwise (conflicts), gaps, a new port, the state and the totals.
PrinterHarvest harvestTouchingEveryTable() {
    // Against the held reports 1 to 10 and tickets 1 to 300 this brings 4 new reports, a conflict
    // on report 3 and, without ticket 333, 99 new tickets and one gap.
    PrinterHarvest harvest = madeHarvest(kBus, {1, 14}, {1, 400});
    harvest.port = QStringLiteral("/dev/serial/by-id/usb-novi");
    harvest.reports[2].amount += 5;
    std::erase_if(harvest.tickets, [](const auto& t) { return t.number == 333; });
    return harvest;
}

// A printer not held yet, with a gap and (two tickets of one number) a conflict.
PrinterHarvest newPrinterHarvest() {
    PrinterHarvest harvest = madeHarvest(QStringLiteral("bus-4"), {1, 3}, {1, 9});
    // The tickets end at 9, so widening the range to 10 makes number 10 the gap.
    harvest.ticketRange.to = 10;
    harvest.tickets.push_back(harvest.tickets[1]);
    harvest.tickets.back().article += 1;
    return harvest;
}

struct FailurePoint {
    const char* event;
    const char* table;
};

using RollbackTest = StoreTest;

TEST_P(RollbackTest, AStoreThatFailsAnywhereLeavesNothingOfItAndTheNextOneCompletes) {
    // Together with the triggers' BEFORE timing, these cover each table that everything() reads,
    // so a new table in the schema belongs in both lists.
    const FailurePoint points[] = {
        {"INSERT", "printers"},
        {"UPDATE", "printers"},
        {"INSERT", "harvest_runs"},
        {"INSERT", "daily_reports"},
        {"INSERT", "tickets"},
        {"INSERT", "record_gaps"},
        {"INSERT", "record_conflicts"},
        {"INSERT", "state_snapshots"},
        {"INSERT", "conductor_totals"},
        // The run's counts, the last statement of all.
        {"UPDATE", "harvest_runs"},
    };
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    QString error;
    database->store(madeHarvest(kBus, {1, 10}, {1, 300}), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    RawDatabase raw(url_);
    ASSERT_TRUE(raw.isOpen());

    for (const FailurePoint& point : points) {
        const QString table = QString::fromLatin1(point.table);
        SCOPED_TRACE(std::string(point.event) + " " + point.table);
        // Taken anew for each point and before the trigger is put in; after a failed store the
        // rows must match it again.
        const QStringList before = everything(raw);
        ASSERT_TRUE(injectFailure(raw, QString::fromLatin1(point.event), table));
        // A new printer's harvest as well: its printer row must go too.
        for (const PrinterHarvest& harvest : {harvestTouchingEveryTable(), newPrinterHarvest()}) {
            // A new printer is inserted, not updated, so the trigger would not fire and the store
            // would succeed. The INSERT point on printers is not skipped for the held printer:
            // there the test expects store() to attempt an insert as well.
            if (QLatin1String(point.event) == QLatin1String("UPDATE") &&
                table == QLatin1String("printers") && harvest.printer != kBus) {
                continue;
            }
            const StoredHarvest stored = database->store(harvest, &error);
            EXPECT_TRUE(error.startsWith(QStringLiteral("Upis u bazu nije uspeo: ")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("injected failure"))) << error.toStdString();
            // A run id of 0 tells the caller that nothing was stored.
            EXPECT_EQ(stored.runId, 0);
            EXPECT_EQ(everything(raw), before);
        }
        ASSERT_TRUE(removeFailure(raw, table));
    }

    // Comes after 19 failed stores on this connection: ten points with two harvests each, less the
    // one skipped. The counts are those of a first attempt, so a record left behind by a failure
    // would lower them.
    const StoredHarvest completed = database->store(harvestTouchingEveryTable(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(completed.reportsAdded, 4);
    EXPECT_EQ(completed.ticketsAdded, 99);
    EXPECT_EQ(completed.reportConflicts, std::vector<int>{3});
    EXPECT_EQ(completed.ticketGaps, std::vector<int>{333});
    EXPECT_EQ(database->held(kBus, &error).lastTicket, 400);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT port FROM printers WHERE name = ?"), {kBus}),
              QVariant(QStringLiteral("/dev/serial/by-id/usb-novi")));
}

// Here the refusal comes from the schema's own check on a value, with no trigger. The database
// starts empty, so even the rows for the printer and the run must be gone afterwards, and
// everything() gives an empty list.
TEST_P(RollbackTest, ARecordTheSchemaRefusesLeavesNothingOfItsHarvest) {
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    RawDatabase raw(url_);
    ASSERT_TRUE(raw.isOpen());
    PrinterHarvest harvest = madeHarvest(kBus, {1, 5}, {1, 600});
    // No printer has a conductor past 255: the row after 500 good ones is refused.
    harvest.tickets[500].conductor = 300;
    QString error;
    database->store(harvest, &error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Upis u bazu nije uspeo: ")))
        << error.toStdString();
    EXPECT_EQ(everything(raw), QStringList());
}

TARVIK_ON_BOTH_DATABASES(RollbackTest);

}  // namespace
}  // namespace tarvik::testing
