#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "store/sql_transaction.h"

namespace tarvik {

// Rows into one table in multi-row INSERT statements of up to kRowsPerStatement rows, every
// value bound: a harvest's thousands of rows in a few dozen statements. (SQLite looks each
// parameter up among all of its statement's, so a statement of thousands of values costs more
// per value than several of a hundred rows.)
class RowInsert {
  public:
    static constexpr int kRowsPerStatement = 100;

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
    // The full-size statement, prepared once and run for every full batch.
    std::optional<QSqlQuery> full_;
};

}  // namespace tarvik
