#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "store/sql_transaction.h"

namespace tarvik {

// Rows into one table in multi-row INSERT statements, every value bound: a harvest's thousands
// of rows in a few dozen statements on PostgreSQL, where each statement is a round trip. SQLite
// looks each parameter up among all of its statement's, when the statement is prepared and when
// its values are bound, so there a statement of sixteen rows costs less per row than one of a
// hundred (a printer's 6000 rows: 27 ms instead of 36).
class RowInsert {
  public:
    static constexpr int kRowsPerPostgresqlStatement = 100;
    static constexpr int kRowsPerSqliteStatement = 16;

    RowInsert(SqlTransaction& transaction, const QString& table, const QStringList& columns);
    // Values of one row, in the order of the columns.
    void add(const QVariantList& row);
    // Inserts the rows not inserted yet.
    void finish();

  private:
    QString statement(int rows) const;

    SqlTransaction& transaction_;
    QString table_;
    QStringList columns_;
    QVariantList pending_;
    int pendingRows_ = 0;
    int rowsPerStatement_;
    // The full-size statement, prepared once and run for every full batch.
    std::optional<QSqlQuery> full_;
};

}  // namespace tarvik
