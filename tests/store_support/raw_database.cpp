/*
 * Runs a test's own SQL on a harvest database and turns errors into test failures. The constructor
 * opens the connection that the other methods use, so isOpen() has to be checked before them.
 * Queries pass through rows(), on which value() and count() are built.
 */
#include "tests/store_support/raw_database.h"

#include <gtest/gtest.h>

#include <QSqlRecord>

#include "store/database_url.h"
#include "store/sql_statement.h"

namespace tarvik::testing {

RawDatabase::RawDatabase(const QString& url) {
    QString error;
    const auto parts = DatabaseUrl::parse(url, &error);
    if (parts) {
        connection_ = SqlConnection::open(*parts, &error);
    }
    if (!connection_) {
        // A constructor cannot use the ASSERT macros, so the failure is noted and the connection
        // stays null.
        ADD_FAILURE() << "cannot look into " << url.toStdString() << ": " << error.toStdString();
    }
}

bool RawDatabase::run(const QString& statement, const QVariantList& values) {
    try {
        runStatement(connection_->database(), statement, values);
        return true;
    } catch (const SqlFailure& failure) {
        ADD_FAILURE() << statement.toStdString() << ": " << describe(failure.error()).toStdString();
        return false;
    }
}

std::vector<QVariantList> RawDatabase::rows(const QString& query, const QVariantList& values) {
    std::vector<QVariantList> result;
    try {
        QSqlQuery rows = runStatement(connection_->database(), query, values);
        while (rows.next()) {
            QVariantList row;
            for (int column = 0; column < rows.record().count(); ++column) {
                // NULL as QVariant(), whatever the column's type.
                row << (rows.isNull(column) ? QVariant() : rows.value(column));
            }
            result.push_back(row);
        }
    } catch (const SqlFailure& failure) {
        ADD_FAILURE() << query.toStdString() << ": " << describe(failure.error()).toStdString();
    }
    // After a failure this holds the rows read until then, possibly none; the test has already
    // been marked as failed.
    return result;
}

QVariant RawDatabase::value(const QString& query, const QVariantList& values) {
    const auto result = rows(query, values);
    // No row and a NULL in the first column look the same to the caller: both give an invalid
    // QVariant.
    return result.empty() || result.front().isEmpty() ? QVariant() : result.front().front();
}

// A failed query also yields 0, so an expected count of 0 relies on the failure noted in rows().
qint64 RawDatabase::count(const QString& table) {
    // The table's name is the test's own text, never input.
    return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

}  // namespace tarvik::testing
