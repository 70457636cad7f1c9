#include "store/sql_transaction.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <optional>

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

// The first key of the advisory locks named by a text (the second is the text's hash).
constexpr int kNamedLockClass = 0x7476;

// PostgreSQL's advisory lock under a name for as long as the object lives; nothing on SQLite,
// whose writers wait for each other anyway.
class NamedLock {
  public:
    NamedLock(SqlConnection& connection, const QString& name)
        : connection_(connection), name_(connection.postgresql() ? name : QString()) {
        if (!name_.isEmpty()) {
            runStatement(connection_.database(),
                         QStringLiteral("SELECT pg_advisory_lock(?, hashtext(?))"),
                         {kNamedLockClass, name_});
        }
    }
    ~NamedLock() {
        if (name_.isEmpty()) {
            return;
        }
        try {
            runStatement(connection_.database(),
                         QStringLiteral("SELECT pg_advisory_unlock(?, hashtext(?))"),
                         {kNamedLockClass, name_});
        } catch (const SqlFailure&) {
            // A session that is gone holds no lock.
        }
    }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

  private:
    SqlConnection& connection_;
    QString name_;
};

QString beginStatement(bool postgresql, SqlTransaction::Isolation isolation) {
    using Isolation = SqlTransaction::Isolation;
    if (!postgresql) {
        return isolation == Isolation::ReadOnly ? QStringLiteral("BEGIN")
                                                : QStringLiteral("BEGIN IMMEDIATE");
    }
    switch (isolation) {
        case Isolation::Serializable:
            return QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
        case Isolation::ReadCommitted:
            return QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
        case Isolation::ReadOnly:
            return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    return {};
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
        fail(failure);
    }
}

bool inTransaction(SqlConnection& connection, const std::function<void(SqlTransaction&)>& body,
                   const QString& failureText, QString* error, const QString& lockName) {
    std::optional<NamedLock> lock;
    try {
        lock.emplace(connection, lockName);
    } catch (const SqlFailure& failure) {
        *error = failureText.arg(describe(failure.error()));
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            SqlTransaction transaction(connection);
            body(transaction);
            transaction.commit();
            error->clear();
            return true;
        } catch (const SqlFailure& failure) {
            if (attempt < kAttempts && mayRetry(connection, failure.error())) {
                pauseBefore(attempt);
                continue;
            }
            *error = failureText.arg(describe(failure.error()));
            return false;
        }
    }
}

}  // namespace tarvik
