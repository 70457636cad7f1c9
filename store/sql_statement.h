#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <exception>

namespace tarvik {

// A statement the database refused, with what its driver said.
class SqlFailure : public std::exception {
  public:
    explicit SqlFailure(const QSqlError& error) : error_(error) {}
    const QSqlError& error() const { return error_; }
    const char* what() const noexcept override { return "SQL statement failed"; }

  private:
    QSqlError error_;
};

// The database's own words for a failure, on one line.
QString describe(const QSqlError& error);

// A statement prepared to run with bound values, forward only; throws SqlFailure.
QSqlQuery prepareStatement(QSqlDatabase& db, const QString& text);
// Binds the values in order and runs the prepared statement; throws SqlFailure.
void runPrepared(QSqlQuery& query, const QVariantList& values);
// Runs a statement with the values bound in order (without any, the text as it is); throws
// SqlFailure.
QSqlQuery runStatement(QSqlDatabase& db, const QString& text, const QVariantList& values = {});

}  // namespace tarvik
