#include "store/sql_connection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "store/sql_statement.h"

namespace tarvik {

namespace {

// How long an SQLite connection waits for another process's write to end, in milliseconds.
constexpr int kSqliteBusyTimeout = 30000;

QString unavailable(const QString& reason) {
    return QStringLiteral("Baza nije dostupna: %1").arg(reason);
}

QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tarvik-store-%1").arg(++counter);
}

void configureSqlite(QSqlDatabase& db, const DatabaseUrl& url, bool readOnly) {
    db.setDatabaseName(url.path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                             .arg(kSqliteBusyTimeout)
                             .arg(readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
}

void configurePostgresql(QSqlDatabase& db, const DatabaseUrl& url) {
    db.setHostName(url.host);
    db.setPort(url.port);
    db.setUserName(url.user);
    db.setDatabaseName(url.database);
    db.setConnectOptions(url.options);
}

// A rollback journal (the "-journal" file beside the database, there only while a write
// transaction is), so that a reader needs nothing but read permission on the file: a
// write-ahead log would have every reader write its "-shm" file. A file that an older program
// put in write-ahead log mode is taken out of it once; that needs the file to itself for a
// moment, which SQLite does not wait for on its busy timeout: it is tried again for as long.
void useRollbackJournal(QSqlDatabase& db) {
    const QDeadlineTimer deadline(kSqliteBusyTimeout);
    for (;;) {
        try {
            QSqlQuery mode = runStatement(db, QStringLiteral("PRAGMA journal_mode"));
            const bool logging = mode.next() && mode.value(0).toString() == QLatin1String("wal");
            // An unfinished statement would hold a read transaction open.
            mode.finish();
            if (logging) {
                runStatement(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
            }
            return;
        } catch (const SqlFailure& failure) {
            if (failure.error().nativeErrorCode() != QLatin1String("5") || deadline.hasExpired()) {
                throw;
            }
            QThread::msleep(5);
        }
    }
}

// What every session needs: SQLite checks the foreign keys and, for a writer, keeps a rollback
// journal; PostgreSQL hands moments out in UTC, keeps its notices (a table that already exists)
// to itself, gives up a lock that another program holds for a minute (a harvest stuck midway)
// and, for a reader, runs read-only transactions only.
void prepareSession(QSqlDatabase& db, bool postgresql, bool readOnly) {
    if (postgresql) {
        runStatement(db, QStringLiteral("SET TIME ZONE 'UTC'"));
        runStatement(db, QStringLiteral("SET client_min_messages = warning"));
        runStatement(db, QStringLiteral("SET lock_timeout = '60s'"));
        if (readOnly) {
            runStatement(db, QStringLiteral("SET default_transaction_read_only = on"));
        }
        return;
    }
    runStatement(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    // 16 MB of pages in memory: a fleet's harvest touches the time index all over.
    runStatement(db, QStringLiteral("PRAGMA cache_size = -16000"));
    if (!readOnly) {
        useRollbackJournal(db);
    }
}

}  // namespace

SqlConnection::SqlConnection(const QString& name, bool postgresql)
    : name_(name), postgresql_(postgresql) {}

SqlConnection::~SqlConnection() {
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

std::unique_ptr<SqlConnection> SqlConnection::open(const DatabaseUrl& url, QString* error,
                                                   Access access) {
    const bool postgresql = url.kind == DatabaseUrl::Kind::Postgresql;
    const bool readOnly = access == Access::ReadOnly;
    if (!postgresql && !readOnly && !QDir().mkpath(QFileInfo(url.path).absolutePath())) {
        *error = unavailable(QStringLiteral("ne mogu da napravim folder %1")
                                 .arg(QFileInfo(url.path).absolutePath()));
        return nullptr;
    }
    const QString driver = postgresql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    std::unique_ptr<SqlConnection> connection(new SqlConnection(nextConnectionName(), postgresql));
    connection->database_ = QSqlDatabase::addDatabase(driver, connection->name_);
    QSqlDatabase& db = connection->database_;
    if (!db.isValid()) {
        *error = unavailable(QStringLiteral("nema Qt SQL upravljaca %1 (paket %2)")
                                 .arg(driver, postgresql ? QStringLiteral("libqt6sql6-psql")
                                                         : QStringLiteral("libqt6sql6-sqlite")));
        return nullptr;
    }
    if (postgresql) {
        configurePostgresql(db, url);
    } else {
        configureSqlite(db, url, readOnly);
    }
    if (!db.open()) {
        *error = unavailable(describe(db.lastError()));
        return nullptr;
    }
    try {
        prepareSession(db, postgresql, readOnly);
    } catch (const SqlFailure& failure) {
        *error = unavailable(describe(failure.error()));
        return nullptr;
    }
    return connection;
}

}  // namespace tarvik
