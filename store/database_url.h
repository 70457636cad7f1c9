#pragma once

#include <QString>
#include <optional>

namespace tarvik {

// Where the harvest database is, as its URL names it:
//   sqlite:PATH                                  an SQLite file (relative to the working folder)
//   postgresql://[USER@][HOST][:PORT]/DB[?...]   a PostgreSQL database; the query may name
//                                                host (a Unix socket folder), port, sslmode and
//                                                connect_timeout, as libpq reads them
// A URL never holds a password: libpq reads it from ~/.pgpass or the file PGPASSFILE names.
struct DatabaseUrl {
    enum class Kind { Sqlite, Postgresql };
    Kind kind = Kind::Sqlite;
    // SQLite: the file, absolute.
    QString path;
    // PostgreSQL; an empty text or port -1 leaves the choice to libpq.
    QString host;
    int port = -1;
    QString user;
    QString database;
    // libpq options as Qt's driver takes them ("key=value;key=value"), each value checked.
    QString options;

    // The URL's parts, or nothing and the reason in Serbian (which never repeats a secret).
    static std::optional<DatabaseUrl> parse(const QString& url, QString* error);
};

}  // namespace tarvik
