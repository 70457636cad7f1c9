#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

#include "store/sql_connection.h"
#include "store/sql_statement.h"

namespace tarvik {

// One attempt at a transaction. A writer's (ReadCommitted): BEGIN IMMEDIATE on SQLite, so that
// a second writer waits on the busy timeout at the start instead of failing later; READ COMMITTED
// on PostgreSQL, so that writers of different printers never depend on each other (a writer
// that must follow another one of the same printer locks that printer's row first, and each
// later statement then sees what the other one committed). A reader's transaction (ReadOnly)
// sees one snapshot: a plain BEGIN on SQLite, REPEATABLE READ READ ONLY on PostgreSQL. A
// statement that fails rolls the transaction back before SqlFailure is thrown, so PostgreSQL
// can still free the prepared statements.
class SqlTransaction {
  public:
    enum class Isolation { ReadCommitted, ReadOnly };
    explicit SqlTransaction(SqlConnection& connection,
                            Isolation isolation = Isolation::ReadCommitted);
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

// Runs `body` in one writer's transaction, again (a bounded number of times, after a short
// random pause) when PostgreSQL could not serialise it with a concurrent one, found its deadlock
// or a concurrent insert of the same key; `retries` (when given) counts those runs. False and
// `failureText` with the database's reason in %1 when it did not commit.
bool inTransaction(SqlConnection& connection, const std::function<void(SqlTransaction&)>& body,
                   const QString& failureText, QString* error, int* retries = nullptr);

}  // namespace tarvik
