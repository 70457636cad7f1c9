/*
 * Checks how a database address is read, refused or made up by default. Tables of URLs go through
 * DatabaseUrl::parse(), which either gives the parts of the address or gives nothing and sets a
 * message; the messages are compared word for word, since the user sees them.
 * HarvestDatabase::open() is tried with the refused passwords and with the default address. The
 * last test changes an environment variable of the whole process and has to put it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "store/database_url.h"
#include "store/harvest_database.h"

namespace tarvik {
namespace {

using Kind = DatabaseUrl::Kind;

struct UrlCase {
    const char* url;
    Kind kind;
    const char* host;
    // -1 where the URL gives no port.
    int port;
    const char* user;
    const char* database;
    // Joined with semicolons: the options of the URL first, in their order, then those parse()
    // adds.
    const char* options;
};

// A host or port in the query fills in for one missing before the path, the brackets of an IPv6
// address are dropped, and percent codes are decoded, so ber%2Dba is the database ber-ba. A
// connect_timeout in the URL takes the place of the default 10 instead of standing beside it: the
// fourth case ends up with 3 alone.
TEST(DatabaseUrlTest, ReadsPostgresqlUrlsAsLibpqDoes) {
    const UrlCase cases[] = {
        {"postgresql://kasa@db.example:5433/berba", Kind::Postgresql, "db.example", 5433, "kasa",
         "berba", "connect_timeout=10;application_name=tarvik-ticket"},
        {"postgresql:///berba?host=/run/postgresql", Kind::Postgresql, "/run/postgresql", -1, "",
         "berba", "connect_timeout=10;application_name=tarvik-ticket"},
        {"postgresql://kasa@/berba?host=/tmp/pg&port=6000", Kind::Postgresql, "/tmp/pg", 6000,
         "kasa", "berba", "connect_timeout=10;application_name=tarvik-ticket"},
        {"postgres://db/berba?sslmode=verify-full&connect_timeout=3", Kind::Postgresql, "db", -1,
         "", "berba", "sslmode=verify-full;connect_timeout=3;application_name=tarvik-ticket"},
        {"postgresql://[::1]:5432/berba", Kind::Postgresql, "::1", 5432, "", "berba",
         "connect_timeout=10;application_name=tarvik-ticket"},
        {"postgresql://ka%20sa@db/ber%2Dba", Kind::Postgresql, "db", -1, "ka sa", "ber-ba",
         "connect_timeout=10;application_name=tarvik-ticket"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const auto parts = DatabaseUrl::parse(QString::fromUtf8(c.url), &error);
        ASSERT_TRUE(parts) << error.toStdString();
        EXPECT_EQ(parts->kind, c.kind);
        EXPECT_EQ(parts->host, QString::fromUtf8(c.host));
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->user, QString::fromUtf8(c.user));
        EXPECT_EQ(parts->database, QString::fromUtf8(c.database));
        EXPECT_EQ(parts->options, QString::fromUtf8(c.options));
    }
}

// The path is made absolute while parsing, so the parts name the same file even if the working
// folder changes later.
TEST(DatabaseUrlTest, TakesAnSqlitePathRelativeToTheWorkingFolder) {
    QString error;
    const auto relative = DatabaseUrl::parse(QStringLiteral("sqlite:berba/harvest.sqlite"), &error);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->kind, Kind::Sqlite);
    EXPECT_EQ(relative->path,
              QDir::current().absoluteFilePath(QStringLiteral("berba/harvest.sqlite")));
    const auto absolute = DatabaseUrl::parse(QStringLiteral("sqlite:/var/lib/h.sqlite"), &error);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->path, QStringLiteral("/var/lib/h.sqlite"));
}

// Tests compare this as a whole, so a message that quoted any piece of the URL would fail.
const QString kPasswordRefused = QStringLiteral(
    "Lozinka ne sme biti u adresi baze; upisite je u ~/.pgpass ili u datoteku koju imenuje "
    "PGPASSFILE.");

TEST(DatabaseUrlTest, RefusesAPasswordInTheUrlWithoutRepeatingIt) {
    // The password is looked for both before the host and in the query. An empty one, as in
    // kasa:@db, is refused too: the colon is enough.
    for (const char* url :
         {"postgresql://kasa:tajna@db/berba", "postgresql://kasa:@db/berba",
          "postgresql://db/berba?password=tajna", "postgres://kasa:tajna@/berba?host=/tmp"}) {
        SCOPED_TRACE(url);
        QString error;
        EXPECT_FALSE(DatabaseUrl::parse(QString::fromUtf8(url), &error));
        EXPECT_EQ(error, kPasswordRefused);
        // Refused before any connection is tried, by open() as well.
        EXPECT_EQ(HarvestDatabase::open(QString::fromUtf8(url), &error), nullptr);
        EXPECT_EQ(error, kPasswordRefused);
        EXPECT_FALSE(error.contains(QStringLiteral("tajna")));
    }
}

// Each case has its own reason: an unknown scheme, a missing path or name, a path of two parts, a
// port past 65535 or equal to 0, an option refused for its name or its value, a fragment. For a
// refused option the message names the parameter and leaves out its value.
TEST(DatabaseUrlTest, RefusesWhatItCannotUseSafely) {
    const struct {
        const char* url;
        const char* error;
    } cases[] = {
        {"mysql://db/berba", "Nepoznata vrsta baze; adresa pocinje sa sqlite: ili postgresql://"},
        {"sqlite:", "U adresi baze nedostaje putanja: sqlite:PUTANJA"},
        {"postgresql://db/",
         "U adresi baze nedostaje ime baze: "
         "postgresql://[KORISNIK@]RACUNAR[:PORT]/BAZA"},
        {"postgresql://db/berba/druga",
         "U adresi baze nedostaje ime baze: "
         "postgresql://[KORISNIK@]RACUNAR[:PORT]/BAZA"},
        {"postgresql://db:99999/berba", "Neispravna adresa baze."},
        {"postgresql://db/berba?port=0", "Neispravan port u adresi baze: 0"},
        // A value that would add an option of its own to libpq's connection string.
        {"postgresql://db/berba?sslmode=require%20host%3Ddrugi",
         "Nepoznat ili neispravan parametar u adresi baze: sslmode"},
        {"postgresql://db/berba?connect_timeout=5%20user%3Dx",
         "Nepoznat ili neispravan parametar u adresi baze: connect_timeout"},
        {"postgresql://db/berba?options=-csearch_path%3Dx",
         "Nepoznat ili neispravan parametar u adresi baze: options"},
        {"postgresql://db/berba#deo", "Adresa baze ne sme imati deo posle znaka #."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        EXPECT_FALSE(DatabaseUrl::parse(QString::fromUtf8(c.url), &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

// On Linux Qt takes the user's data folder from XDG_DATA_HOME, so pointing that at an empty
// temporary folder keeps the test away from the real database of whoever runs it. It must be set
// before defaultUrl() is asked.
TEST(DatabaseUrlTest, DefaultIsAnSqliteFileUnderTheUsersDataFolderMadeOnOpening) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString url = HarvestDatabase::defaultUrl();
    EXPECT_EQ(url, QStringLiteral("sqlite:") + home.path() +
                       QStringLiteral("/tarvik-ticket/harvest.sqlite"));
    QString error;
    // The checks from here on are EXPECT, not ASSERT: an early return would skip the restoring
    // below and leave later tests with a folder that is already deleted.
    EXPECT_NE(HarvestDatabase::open(url, &error), nullptr) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("tarvik-ticket/harvest.sqlite"))));
    // A null value means the variable was not set at all, which differs from set but empty;
    // writing an empty value back would not restore the first case.
    if (saved.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", saved);
    }
}

}  // namespace
}  // namespace tarvik
