#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

#include "store/sql_connection.h"
#include "store/sql_statement.h"

namespace tarvik {

// One attempt at a transaction. SQLite: BEGIN IMMEDIATE, so that a second writer waits on the
// busy timeout at the start instead of failing later. PostgreSQL: SERIALIZABLE, or READ
// COMMITTED for a caller that takes its own lock. A reader's transaction (ReadOnly) sees one
// snapshot and waits for no writer: a plain BEGIN on SQLite (in WAL mode), REPEATABLE READ READ
// ONLY on PostgreSQL. A statement that fails rolls the transaction back before SqlFailure is
// thrown, so PostgreSQL can still free the prepared statements.
class SqlTransaction {
  public:
    enum class Isolation { Serializable, ReadCommitted, ReadOnly };
    explicit SqlTransaction(SqlConnection& connection,
                            Isolation isolation = Isolation::Serializable);
    // Rolls back what was neither committed nor rolled back.
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool postgresql() const { return connection_.postgresql(); }
    // A statement to run several times with values bound.
    QSqlQuery prepare(const QString& text);
    // Runs a prepared statement with these values bound in order.
    void run(QSqlQuery& query, const QVariantList& values);
    // Runs a statement once with the values bound in order.
    QSqlQuery run(const QString& text, const QVariantList& values = {});
    void commit();

  private:
    [[noreturn]] void fail(const SqlFailure& failure);

    SqlConnection& connection_;
    bool open_ = false;
};

// Runs `body` in one transaction, again (a bounded number of times, after a short random
// pause) when PostgreSQL could not serialise it with a concurrent one or found its deadlock or a
// concurrent insert of the same key. False and `failureText` with the database's reason in %1
// when it did not commit.
//
// With a `lockName`, PostgreSQL first waits for any other program's transaction under the same
// name to end (an advisory lock of the session, taken before the transaction begins, so that
// the transaction sees what the other one stored): two harvests of one printer then follow each
// other instead of failing to serialise again and again.
bool inTransaction(SqlConnection& connection, const std::function<void(SqlTransaction&)>& body,
                   const QString& failureText, QString* error, const QString& lockName = QString());

}  // namespace tarvik
