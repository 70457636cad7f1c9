#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "store/database_url.h"

namespace tarvik {

// One Qt SQL connection under a name no other instance uses, closed and removed with the
// object. Like every Qt SQL connection it is used only on the thread that opened it.
class SqlConnection {
  public:
    // A writer may create an SQLite file and its folder; a reader writes nothing at all (an
    // SQLite file opened read-only, PostgreSQL transactions read-only by default).
    enum class Access { ReadWrite, ReadOnly };

    // Opens the database the URL's parts name, or nothing and the reason in Serbian.
    static std::unique_ptr<SqlConnection> open(const DatabaseUrl& url, QString* error,
                                               Access access = Access::ReadWrite);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    QSqlDatabase& database() { return database_; }
    bool postgresql() const { return postgresql_; }

  private:
    SqlConnection(const QString& name, bool postgresql);

    QString name_;
    bool postgresql_;
    QSqlDatabase database_;
};

}  // namespace tarvik
