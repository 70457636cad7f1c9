#include "store/sql_transaction.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <algorithm>

#include "store/sql_statement.h"

namespace tarvik {

namespace {

constexpr int kAttempts = 10;

// serialization_failure, deadlock_detected, unique_violation (two inserts of a key at once).
bool mayRetry(const SqlConnection& connection, const QSqlError& error) {
    static const QStringList kCodes{QStringLiteral("40001"), QStringLiteral("40P01"),
                                    QStringLiteral("23505")};
    return connection.postgresql() && kCodes.contains(error.nativeErrorCode());
}

// A random pause that grows with the attempt (up to 10 ms, 20 ms, ... 640 ms), so that the
// transactions that collided do not collide again in step.
void pauseBefore(int attempt) {
    const int longest = 10 << std::min(attempt - 1, 6);
    QThread::msleep(QRandomGenerator::global()->bounded(1, longest + 1));
}

QString beginStatement(bool postgresql, SqlTransaction::Isolation isolation) {
    using Isolation = SqlTransaction::Isolation;
    if (!postgresql) {
        return isolation == Isolation::ReadOnly ? QStringLiteral("BEGIN")
                                                : QStringLiteral("BEGIN IMMEDIATE");
    }
    return isolation == Isolation::ReadOnly
               ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
               : QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
}

}  // namespace

SqlTransaction::SqlTransaction(SqlConnection& connection, Isolation isolation)
    : connection_(connection) {
    runStatement(connection_.database(), beginStatement(connection.postgresql(), isolation));
    open_ = true;
}

SqlTransaction::~SqlTransaction() {
    if (open_) {
        QSqlQuery(connection_.database()).exec(QStringLiteral("ROLLBACK"));
    }
}

void SqlTransaction::fail(const SqlFailure& failure) {
    if (open_) {
        open_ = false;
        QSqlQuery(connection_.database()).exec(QStringLiteral("ROLLBACK"));
    }
    throw failure;
}

QSqlQuery SqlTransaction::prepare(const QString& text) {
    try {
        return prepareStatement(connection_.database(), text);
    } catch (const SqlFailure& failure) {
        fail(failure);
    }
}

void SqlTransaction::run(QSqlQuery& query, const QVariantList& values) {
    try {
        runPrepared(query, values);
    } catch (const SqlFailure& failure) {
        fail(failure);
    }
}

QSqlQuery SqlTransaction::run(const QString& text, const QVariantList& values) {
    if (values.isEmpty()) {
        try {
            return runStatement(connection_.database(), text);
        } catch (const SqlFailure& failure) {
            fail(failure);
        }
    }
    // The statement lives on while the transaction is rolled back after a failure.
    QSqlQuery query = prepare(text);
    run(query, values);
    return query;
}

void SqlTransaction::commit() {
    try {
        runStatement(connection_.database(), QStringLiteral("COMMIT"));
        open_ = false;
    } catch (const SqlFailure& failure) {
        // PostgreSQL ends a transaction whose COMMIT failed (a ROLLBACK then only draws its
        // warning "there is no transaction in progress"); SQLite keeps it open, e.g. when the
        // file stayed busy.
        if (connection_.postgresql()) {
            open_ = false;
            throw;
        }
        fail(failure);
    }
}

bool inTransaction(SqlConnection& connection, const std::function<void(SqlTransaction&)>& body,
                   const QString& failureText, QString* error, int* retries) {
    for (int attempt = 1;; ++attempt) {
        try {
            SqlTransaction transaction(connection);
            body(transaction);
            transaction.commit();
            error->clear();
            return true;
        } catch (const SqlFailure& failure) {
            if (attempt < kAttempts && mayRetry(connection, failure.error())) {
                if (retries != nullptr) {
                    ++*retries;
                }
                pauseBefore(attempt);
                continue;
            }
            *error = failureText.arg(describe(failure.error()));
            return false;
        }
    }
}

}  // namespace tarvik
