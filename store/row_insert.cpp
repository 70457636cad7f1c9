/*
 * Gathers rows as one flat list of values and inserts them in batches. add sends each full batch
 * through one statement, prepared at the first of them. finish must follow the last add, as
 * nothing else sends a shorter batch.
 */
#include "store/row_insert.h"

namespace tarvik {

RowInsert::RowInsert(SqlTransaction& transaction, const QString& table, const QStringList& columns)
    : transaction_(transaction),
      table_(table),
      columns_(columns),
      rowsPerStatement_(transaction.postgresql() ? kRowsPerPostgresqlStatement
                                                 : kRowsPerSqliteStatement) {}

// Two columns and three rows give VALUES (?,?),(?,?),(?,?).
QString RowInsert::statement(int rows) const {
    const QString row = QLatin1Char('(') +
                        QStringList(columns_.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table_, columns_.join(QStringLiteral(", ")),
             QStringList(rows, row).join(QLatin1Char(',')));
}

void RowInsert::add(const QVariantList& row) {
    // Appends the values one by one, so each row needs exactly as many as there are columns.
    pending_ += row;
    if (++pendingRows_ < rowsPerStatement_) {
        return;
    }
    if (!full_) {
        full_ = transaction_.prepare(statement(rowsPerStatement_));
    }
    transaction_.run(*full_, pending_);
    pending_.clear();
    pendingRows_ = 0;
}

void RowInsert::finish() {
    if (pendingRows_ == 0) {
        return;
    }
    transaction_.run(statement(pendingRows_), pending_);
    pending_.clear();
    pendingRows_ = 0;
}

}  // namespace tarvik
