/*
 * Gives tests access to a running PostgreSQL cluster and makes databases on it that live as long
 * as an object. The cluster's addresses are read from files in a folder set at build time.
 * Creating and dropping go through a short connection to the "postgres" database, while the test
 * gets the same URL with the path exchanged. Problems are reported as test failures and empty
 * strings, not as exceptions.
 */
#include "tests/store_support/postgres_cluster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <atomic>

#include "store/database_url.h"
#include "store/sql_connection.h"
#include "store/sql_statement.h"

namespace tarvik::testing {

namespace {

QString readUrlFile(const QString& name) {
    QFile file(QStringLiteral(TARVIK_POSTGRES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no PostgreSQL test cluster: " << file.fileName().toStdString()
                      << " is missing (the ctest fixture \"postgres\" starts it)";
        return QString();
    }
    // Trimmed because a line end after the URL would become part of it.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString withDatabase(const QString& url, const QString& database) {
    QUrl changed(url);
    // Only the path changes, so a socket folder given in the query part is kept.
    changed.setPath(QLatin1Char('/') + database);
    return changed.toString();
}

// Runs one statement on the cluster's "postgres" database; false (and a test failure) when it
// fails.
bool administer(const QString& statement) {
    QString error;
    const auto parts = DatabaseUrl::parse(postgresClusterUrl(), &error);
    if (!parts) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    // A connection to another database is needed here: PostgreSQL does not drop the one a session
    // is connected to.
    const auto connection = SqlConnection::open(*parts, &error);
    if (!connection) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    try {
        runStatement(connection->database(), statement);
        return true;
    } catch (const SqlFailure& failure) {
        ADD_FAILURE() << statement.toStdString() << ": " << describe(failure.error()).toStdString();
        return false;
    }
}

}  // namespace

QString postgresClusterUrl(bool tcp) {
    return readUrlFile(tcp ? QStringLiteral("tcp-url") : QStringLiteral("url"));
}

ScratchPostgresDatabase::ScratchPostgresDatabase() {
    // The counter separates the objects of one process, the process number separates test programs
    // running at the same time.
    static std::atomic<int> counter{0};
    // A name made here of digits and letters only: CREATE DATABASE takes no bound name.
    const QString name =
        QStringLiteral("scratch_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    if (administer(QStringLiteral("CREATE DATABASE %1").arg(name))) {
        // Set only after success; an empty name tells url() and the destructor that there is no
        // database.
        name_ = name;
    }
}

ScratchPostgresDatabase::~ScratchPostgresDatabase() {
    if (!name_.isEmpty()) {
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        administer(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name_));
    }
}

QString ScratchPostgresDatabase::url(bool tcp) const {
    if (name_.isEmpty()) {
        return QString();
    }
    const QString cluster = postgresClusterUrl(tcp);
    return cluster.isEmpty() ? QString() : withDatabase(cluster, name_);
}

}  // namespace tarvik::testing
