#include "store/database_reader.h"

#include <QFile>
#include <QSqlQuery>
#include <filesystem>

#include "store/migrations.h"
#include "store/sql_statement.h"
#include "store/sql_transaction.h"

namespace tarvik {

namespace {

// Why an SQLite file cannot be read before SQLite tries it; empty when it is there.
QString missingFile(const QString& path) {
    std::error_code failure;
    const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), failure);
    if (failure == std::errc::permission_denied) {
        return QStringLiteral("Baza nije dostupna: nema dozvole za citanje foldera baze");
    }
    if (!std::filesystem::exists(status)) {
        return QStringLiteral("baza ne postoji");
    }
    return {};
}

// Why the database holds no harvests this program can read (no schema yet, or another version
// of it); empty when it does. The version is read in a transaction of its own, rolled back.
QString schemaProblem(SqlConnection& connection) {
    int version = 0;
    try {
        SqlTransaction transaction(connection, SqlTransaction::Isolation::ReadOnly);
        QSqlQuery query =
            transaction.run(QStringLiteral("SELECT MAX(version) FROM schema_version"));
        version = query.next() ? query.value(0).toInt() : 0;
    } catch (const SqlFailure& failure) {
        // No schema yet is a database no harvest has written to; anything else is its reason.
        if (!connection.database().tables().contains(QStringLiteral("schema_version"))) {
            return QStringLiteral("baza jos nema podataka berbe (harvest je nije napravio)");
        }
        return QStringLiteral("Citanje baze nije uspelo: %1").arg(describe(failure.error()));
    }
    if (version != knownSchemaVersion()) {
        return QStringLiteral("baza je verzije %1, a ovaj program cita verziju %2%3")
            .arg(version)
            .arg(knownSchemaVersion())
            .arg(version < knownSchemaVersion() ? QStringLiteral("; harvest ce je dopuniti")
                                                : QStringLiteral("; potreban je noviji program"));
    }
    return {};
}

}  // namespace

std::unique_ptr<SqlConnection> openReader(const DatabaseUrl& url, QString* error) {
    if (url.kind == DatabaseUrl::Kind::Sqlite) {
        *error = missingFile(url.path);
        if (!error->isEmpty()) {
            return nullptr;
        }
    }
    auto connection = SqlConnection::open(url, error, SqlConnection::Access::ReadOnly);
    if (!connection) {
        return nullptr;
    }
    *error = schemaProblem(*connection);
    if (!error->isEmpty()) {
        return nullptr;
    }
    return connection;
}

}  // namespace tarvik
