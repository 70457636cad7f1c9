/*
 * Checks what opening a harvest database does to the database behind the URL: it creates the
 * schema, leaves a current one alone, refuses a newer one and reports why an open failed. The
 * SchemaTest cases run once on each kind of database through the fixture's url_, while the
 * SchemaOpeningTest cases build URLs of their own and run once. Most of them open through
 * HarvestDatabase, then look at the outcome through a second, raw connection or through the file
 * system. Scopes and reset() calls decide when a connection closes, and several cases depend on
 * that moment.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "store/migrations.h"
#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {
namespace {

// The tables that must be empty after the first opening. schema_version is left out because
// opening fills it.
const char* const kTables[] = {"printers",        "harvest_runs",    "daily_reports",
                               "tickets",         "record_gaps",     "record_conflicts",
                               "state_snapshots", "conductor_totals"};

using SchemaTest = StoreTest;

TEST_P(SchemaTest, CreatesTheSchemaOnAnEmptyDatabaseAndKeepsItOnReopening) {
    // Opening alone creates the schema; the instance is closed at once, so the raw connection sees
    // only what was left in the database.
    openDatabase().reset();
    {
        RawDatabase raw(url_);
        ASSERT_TRUE(raw.isOpen());
        const auto versions = raw.rows(QStringLiteral("SELECT version FROM schema_version"));
        // Each version has one row, counted from 1, so the number of rows equals the highest known
        // version.
        ASSERT_EQ(versions.size(), size_t(knownSchemaVersion()));
        EXPECT_EQ(versions.back().front().toInt(), knownSchemaVersion());
        // Counting also proves that the table exists, since a failing statement fails the test.
        for (const char* table : kTables) {
            EXPECT_EQ(raw.count(QString::fromLatin1(table)), 0) << table;
        }
    }
    {
        auto database = openDatabase();
        ASSERT_NE(database, nullptr);
        QString error;
        database->store(madeHarvest(QStringLiteral("bus-1"), {1, 3}, {1, 30}), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // Opened again, nothing is migrated twice and nothing stored is lost.
    auto database = openDatabase();
    ASSERT_NE(database, nullptr);
    QString error;
    EXPECT_EQ(database->held(QStringLiteral("bus-1"), &error).lastTicket, 30);
    RawDatabase raw(url_);
    // A migration applied a second time would have left more rows here than there are known
    // versions.
    EXPECT_EQ(raw.count(QStringLiteral("schema_version")), knownSchemaVersion());
}

TEST_P(SchemaTest, RefusesADatabaseOfANewerSchema) {
    // The schema has to exist first, or there would be no schema_version table to insert into.
    openDatabase().reset();
    {
        RawDatabase raw(url_);
        // Only the version row is added and the tables stay as this program made them, so the
        // refusal can come from the number alone.
        ASSERT_TRUE(raw.run(QStringLiteral("INSERT INTO schema_version (version, description, "
                                           "applied) VALUES (?, ?, ?)"),
                            {knownSchemaVersion() + 1, QStringLiteral("from a newer program"),
                             QStringLiteral("2031-01-01 00:00:00.000Z")}));
    }
    QString error;
    EXPECT_EQ(HarvestDatabase::open(url_, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Baza je novije verzije (%1) nego sto ovaj program poznaje "
                                    "(%2); potreban je noviji program.")
                         .arg(knownSchemaVersion() + 1)
                         .arg(knownSchemaVersion()));
}

// Each instance has a Qt SQL connection of its own: two at once, and one closed under the other.
TEST_P(SchemaTest, TwoInstancesInOneProcessUseConnectionsOfTheirOwn) {
    auto first = openDatabase();
    auto second = openDatabase();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    QString error;
    first->store(madeHarvest(QStringLiteral("bus-1"), {1, 2}, {1, 5}), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Qt SQL finds connections by a name shared across the process. If both instances used one
    // name, closing the first would take the connection away from the second, and the calls below
    // would fail.
    first.reset();
    EXPECT_EQ(second->held(QStringLiteral("bus-1"), &error).lastReport, 2);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The ranges continue those the first instance stored, so the second must be able to write as
    // well as read after the other has closed.
    second->store(madeHarvest(QStringLiteral("bus-1"), {3, 4}, {6, 9}), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(second->held(QStringLiteral("bus-1"), &error).lastTicket, 9);
}

TARVIK_ON_BOTH_DATABASES(SchemaTest);

TEST(SchemaOpeningTest, MakesTheSqliteFileAndItsFoldersRelativeToTheWorkingFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = QDir::currentPath();
    // The working folder belongs to the whole process. It is put back right after the opening and
    // before the checks, with no assertion between that could leave the test early and pass the
    // temporary folder on to later tests.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QString error;
    auto database =
        HarvestDatabase::open(QStringLiteral("sqlite:berba/2025/harvest.sqlite"), &error);
    QDir::setCurrent(saved);
    EXPECT_NE(database, nullptr) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("berba/2025/harvest.sqlite"))));
}

// A file an older version left in write-ahead log mode keeps a rollback journal once a writer
// opened it, so that its readers need no -shm file, and keeps what it held.
TEST(SchemaOpeningTest, TakesAnSqliteFileOutOfWriteAheadLogMode) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("h.sqlite"));
    const QString url = QStringLiteral("sqlite:") + file;
    QString error;
    {
        auto database = HarvestDatabase::open(url, &error);
        ASSERT_NE(database, nullptr) << error.toStdString();
        database->store(madeHarvest(QStringLiteral("bus-1"), {1, 2}, {1, 5}), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        RawDatabase raw(url);
        EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(),
                  QStringLiteral("delete"));
        EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode = WAL")).toString(),
                  QStringLiteral("wal"));
    }
    auto database = HarvestDatabase::open(url, &error);
    ASSERT_NE(database, nullptr) << error.toStdString();
    EXPECT_EQ(database->held(QStringLiteral("bus-1"), &error).lastTicket, 5);
    database.reset();
    EXPECT_EQ(RawDatabase(url).value(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("delete"));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
}

TEST(SchemaOpeningTest, ReachesTheClusterThroughTcpAsWell) {
    ScratchPostgresDatabase scratch;
    ASSERT_FALSE(scratch.url(true).isEmpty());
    QString error;
    // The opened database is a temporary that closes at the end of this statement, before scratch
    // drops its database; PostgreSQL refuses to drop one that is still connected to.
    EXPECT_NE(HarvestDatabase::open(scratch.url(true), &error), nullptr) << error.toStdString();
}

TEST(SchemaOpeningTest, SaysWhyADatabaseIsUnavailable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clusterUrl = postgresClusterUrl();
    ASSERT_FALSE(clusterUrl.isEmpty());
    // In the last case the slash and the question mark limit the replacement to the database name,
    // so another "postgres" in the URL stays. The copy is needed because replace() changes the
    // string it is called on.
    const QString cases[] = {
        // A folder where the file should be; a socket folder without a server.
        QStringLiteral("sqlite:") + folder.path(),
        QStringLiteral("postgresql://postgres@/berba?host=") + folder.path(),
        // A database the cluster does not have.
        QString(clusterUrl).replace(QStringLiteral("/postgres?"), QStringLiteral("/nema_je?")),
    };
    for (const QString& url : cases) {
        SCOPED_TRACE(url.toStdString());
        QString error;
        EXPECT_EQ(HarvestDatabase::open(url, &error), nullptr);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Baza nije dostupna: ")))
            << error.toStdString();
        // The prefix is 20 characters long, so a size above 21 means that a reason of at least two
        // characters follows it.
        EXPECT_GT(error.size(), 21);
    }
}

}  // namespace
}  // namespace tarvik::testing
