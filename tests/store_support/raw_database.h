#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <ostream>
#include <vector>

#include "store/sql_connection.h"

namespace tarvik::testing {

// A connection of the test's own to a harvest database, to look at its tables beside the
// program (or to change them behind its back). A failing statement fails the test.
class RawDatabase {
  public:
    explicit RawDatabase(const QString& url);

    bool isOpen() const { return connection_ != nullptr; }
    bool postgresql() const { return connection_->postgresql(); }
    // Runs a statement with the values bound in order; true when it ran.
    bool run(const QString& statement, const QVariantList& values = {});
    // Every row the query returns, each as its columns' values (NULL: QVariant()).
    std::vector<QVariantList> rows(const QString& query, const QVariantList& values = {});
    // The first column of the first row (invalid: no row).
    QVariant value(const QString& query, const QVariantList& values = {});
    qint64 count(const QString& table);

  private:
    std::unique_ptr<SqlConnection> connection_;
};

}  // namespace tarvik::testing

// Values in the tests' failure messages as their text.
inline void PrintTo(const QVariant& value, std::ostream* out) {
    *out << (value.isNull() ? std::string("NULL") : value.toString().toStdString());
}
