/*
 * Raises the database schema to the last entry of the migrations() list. migrate does everything
 * in one transaction: it makes other programs wait, ensures that the version table exists, reads
 * the version held, then runs each newer entry and records it. The single commit comes after the
 * loop, so a failure or a refusal leaves before it and no half-applied schema is committed.
 */
#include "store/migrations.h"

#include <QDateTime>

#include "store/schema.h"
#include "store/sql_statement.h"
#include "store/sql_time.h"
#include "store/sql_transaction.h"

namespace tarvik {

namespace {

// Any number: it only has to be the same in every copy of the program.
constexpr qint64 kMigrationLock = 0x74617276696b;

// An empty table gives 0 through COALESCE, so on a new database every migration numbered above 0
// runs.
int heldVersion(SqlTransaction& transaction) {
    QSqlQuery query =
        transaction.run(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

// Takes the last entry's version as the newest, so the list must not be empty and its versions
// must rise.
int knownSchemaVersion() {
    return migrations().back().version;
}

bool migrate(SqlConnection& connection, QString* error) {
    const bool postgresql = connection.postgresql();
    try {
        SqlTransaction transaction(connection, SqlTransaction::Isolation::ReadCommitted);
        if (postgresql) {
            // Released with the transaction. READ COMMITTED, so the version is read after the
            // wait, as the other program left it.
            transaction.run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kMigrationLock});
        }
        transaction.run(
            dialectText("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER "
                        "PRIMARY KEY, description TEXT NOT NULL, applied {moment} "
                        "NOT NULL)",
                        postgresql));
        const int held = heldVersion(transaction);
        if (held > knownSchemaVersion()) {
            *error = QStringLiteral(
                         "Baza je novije verzije (%1) nego sto ovaj program poznaje "
                         "(%2); potreban je noviji program.")
                         .arg(held)
                         .arg(knownSchemaVersion());
            return false;
        }
        for (const Migration& migration : migrations()) {
            // With 3 held and 5 known, entries 1 to 3 are skipped and 4 and 5 run.
            if (migration.version <= held) {
                continue;
            }
            for (const char* statement : migration.statements) {
                transaction.run(dialectText(statement, postgresql));
            }
            if (migration.step != nullptr) {
                migration.step(transaction);
            }
            for (const char* statement : migration.afterStep) {
                transaction.run(dialectText(statement, postgresql));
            }
            // Written in the same transaction as the changes it stands for, so a version is
            // recorded only together with its schema.
            transaction.run(QStringLiteral("INSERT INTO schema_version (version, description, "
                                           "applied) VALUES (?, ?, ?)"),
                            {migration.version, QString::fromLatin1(migration.description),
                             momentValue(QDateTime::currentDateTimeUtc())});
        }
        transaction.commit();
        return true;
    } catch (const SqlFailure& failure) {
        *error = QStringLiteral("Baza nije dostupna: %1").arg(describe(failure.error()));
        return false;
    }
}

}  // namespace tarvik
