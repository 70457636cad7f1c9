#include "store/sql_statement.h"

namespace tarvik {

QString describe(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.driverText().trimmed();
    }
    // PostgreSQL adds the statement's line and a pointer to it below its message.
    return text.section(QLatin1Char('\n'), 0, 0).simplified();
}

QSqlQuery prepareStatement(QSqlDatabase& db, const QString& text) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(text)) {
        throw SqlFailure(query.lastError());
    }
    return query;
}

void runPrepared(QSqlQuery& query, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        query.bindValue(int(i), values[i]);
    }
    if (!query.exec()) {
        throw SqlFailure(query.lastError());
    }
}

QSqlQuery runStatement(QSqlDatabase& db, const QString& text, const QVariantList& values) {
    if (!values.isEmpty()) {
        QSqlQuery query = prepareStatement(db, text);
        runPrepared(query, values);
        return query;
    }
    // Without values the text goes as it is: PostgreSQL prepares no BEGIN, COMMIT or SET.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(text)) {
        throw SqlFailure(query.lastError());
    }
    return query;
}

}  // namespace tarvik
