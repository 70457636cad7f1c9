// Office users who may only read the harvest database: harvest-status and export read it, while
// no harvest runs and while one stores, and leave no file and no schema change behind; read-only
// commands create no database and migrate none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "store/harvest_database.h"
#include "store/migrations.h"
#include "tests/cli/cli_run.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/store_support/postgres_cluster.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {
namespace {

// The harvest service's user and group, and an office user in that group, by number alone: no
// such users need to exist.
constexpr uid_t kServiceUser = 64101;
constexpr gid_t kServiceGroup = 64100;
constexpr uid_t kOfficeUser = 64102;

// Who runs a program: the test's own user, or another one through setpriv.
struct Identity {
    uid_t user = 0;
    gid_t group = 0;
    // A supplementary group (0: none).
    gid_t member = 0;
    bool other = false;
    QString home;
};

// Starts `program` as `who`, under the umask of the harvest service (0027).
void startAs(QProcess& process, const Identity& who, const QString& program,
             const QStringList& args) {
    QStringList line;
    if (who.other) {
        line << QStringLiteral("--reuid=%1").arg(who.user)
             << QStringLiteral("--regid=%1").arg(who.group)
             << (who.member != 0 ? QStringLiteral("--groups=%1").arg(who.member)
                                 : QStringLiteral("--clear-groups"))
             << QStringLiteral("--");
    }
    line << QStringLiteral("/bin/sh") << QStringLiteral("-c")
         << QStringLiteral("umask 0027 && exec \"$0\" \"$@\"") << program << args;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!who.home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), who.home);
    }
    process.setProcessEnvironment(environment);
    process.start(who.other ? QStringLiteral("/usr/bin/setpriv") : QStringLiteral("/bin/sh"),
                  who.other ? line : line.mid(1));
}

CliRun runAs(const Identity& who, const QString& program, const QStringList& args) {
    QProcess process;
    startAs(process, who, program, args);
    return runOf(process);
}

QByteArray digestOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// harvest-status --json of one printer: its last report and ticket held.
std::pair<int, int> heldBy(const CliRun& status, const QString& printer) {
    for (const QJsonObject& record : jsonRecords(status.out)) {
        if (record.value(QStringLiteral("printer")).toString() == printer) {
            return {record.value(QStringLiteral("last_report")).toInt(),
                    record.value(QStringLiteral("last_ticket")).toInt()};
        }
    }
    return {0, 0};
}

// A role of the test cluster allowed to log in and read every table its creator makes in the
// database, dropped with the object (after the database, which holds its privileges).
class ReadingRole {
  public:
    ReadingRole() {
        static std::atomic<int> counter{0};
        name_ =
            QStringLiteral("office_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        RawDatabase cluster(postgresClusterUrl());
        created_ =
            cluster.isOpen() && cluster.run(QStringLiteral("CREATE ROLE %1 LOGIN").arg(name_));
    }
    ~ReadingRole() {
        if (created_) {
            RawDatabase(postgresClusterUrl()).run(QStringLiteral("DROP ROLE %1").arg(name_));
        }
    }
    ReadingRole(const ReadingRole&) = delete;
    ReadingRole& operator=(const ReadingRole&) = delete;

    // SELECT on the tables the migrations are yet to make, as docs/database.md says to grant it.
    bool grantReading(const QString& url) const {
        RawDatabase database(url);
        return created_ && database.isOpen() &&
               database.run(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT "
                                           "SELECT ON TABLES TO %1")
                                .arg(name_));
    }
    // The URL as this role.
    QString urlAs(const QString& url) const {
        return QString(url).replace(QStringLiteral("//postgres@"),
                                    QStringLiteral("//%1@").arg(name_));
    }

  private:
    QString name_;
    bool created_ = false;
};

// The set-up docs/fleet.md gives, in a folder of the test's own that the other users can reach:
// the service's folder (owner the service, its group, 2750) holding the SQLite file, the
// programs where every user may run them, and the office user's own folder for its exports.
// On PostgreSQL the service is the cluster's superuser and the office a role that may only
// read.
class ReadOnlyUsers : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        sqlite = QString::fromLatin1(GetParam()) == QLatin1String("sqlite");
        if (sqlite && ::geteuid() != 0) {
            GTEST_SKIP() << "other users need root to run as";
        }
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
        bin = folder(QStringLiteral("bin"), 0755, 0, 0);
        cli = copied(QStringLiteral(TARVIK_CLI_PATH));
        writer = copied(QStringLiteral(TARVIK_STORE_WRITER));
        const QString office = folder(QStringLiteral("office"), 0700, kOfficeUser, kOfficeUser);
        exported = office + QStringLiteral("/berba.json");
        if (sqlite) {
            service = {kServiceUser, kServiceGroup, 0, true, QString()};
            lib = folder(QStringLiteral("tarvik-ticket"), 02750, kServiceUser, kServiceGroup);
            service.home = lib;
            reader = {kOfficeUser, kOfficeUser, kServiceGroup, true, office};
            file = lib + QStringLiteral("/harvest.sqlite");
            serviceUrl = QStringLiteral("sqlite:") + file;
            officeUrl = serviceUrl;
        } else {
            postgres = std::make_unique<ScratchPostgresDatabase>();
            role = std::make_unique<ReadingRole>();
            serviceUrl = postgres->url();
            ASSERT_FALSE(serviceUrl.isEmpty());
            ASSERT_TRUE(role->grantReading(serviceUrl));
            officeUrl = role->urlAs(serviceUrl);
            reader = {kOfficeUser, kOfficeUser, 0, false, office};
        }
    }

    QString folder(const QString& name, mode_t mode, uid_t user, gid_t group) const {
        const QString path = base.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chown(native.constData(), user, group), 0);
        // After chown, which clears the set-group-ID bit.
        EXPECT_EQ(::chmod(native.constData(), mode), 0);
        return path;
    }
    // A copy of a program of the build where every user may run it.
    QString copied(const QString& program) const {
        const QString copy = bin + QLatin1Char('/') + QFileInfo(program).fileName();
        EXPECT_TRUE(QFile::copy(program, copy));
        EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
        return copy;
    }
    CliRun status() const {
        return runAs(reader, cli,
                     {QStringLiteral("--json"), QStringLiteral("harvest-status"),
                      QStringLiteral("--db"), officeUrl});
    }
    // The names in the service's folder.
    QStringList serviceFiles() const {
        return sqlite ? QDir(lib).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      : QStringList();
    }

    bool sqlite = false;
    QTemporaryDir base;
    QString bin, cli, writer, lib, file, exported, serviceUrl, officeUrl;
    Identity service, reader;
    std::unique_ptr<ReadingRole> role;
    std::unique_ptr<ScratchPostgresDatabase> postgres;
};

TEST_P(ReadOnlyUsers, ReadWhatTheHarvestStoredWithoutWritingAnything) {
    const PrinterHistory history = madeHistory(20, 300, 41);
    const QString state = base.filePath(QStringLiteral("bus-5.state"));
    ASSERT_TRUE(writeStateFile(state, history));
    SimulatorProcess printer(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--state"), state});
    ASSERT_FALSE(printer.portName().isEmpty()) << printer.error().toStdString();
    const CliRun harvest =
        runAs(service, cli,
              {QStringLiteral("--port"), printer.portName(), QStringLiteral("--json"),
               QStringLiteral("harvest"), QStringLiteral("--db"), serviceUrl});
    ASSERT_EQ(harvest.exitCode, 0) << harvest.err.toStdString();
    const QString label = jsonRecords(harvest.out).at(0).value(QStringLiteral("label")).toString();
    if (sqlite) {
        // The modes the documented set-up gives, and no file beside the database's.
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, kServiceUser);
        EXPECT_EQ(info.st_gid, kServiceGroup);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(serviceFiles(), QStringList{QStringLiteral("harvest.sqlite")});
    }
    const QByteArray stored = sqlite ? digestOf(file) : QByteArray();

    const CliRun listed = status();
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(heldBy(listed, label), std::make_pair(20, 300)) << listed.out.toStdString();
    const CliRun exportRun =
        runAs(reader, cli,
              {QStringLiteral("export"), QStringLiteral("--db"), officeUrl,
               QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--to"),
               QStringLiteral("2099-12-31"), QStringLiteral("--json"), exported});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err.toStdString();
    qint64 amount = 0;
    for (const auto& [number, report] : history.reports) {
        amount += report.amount;
    }
    EXPECT_EQ(readJson(exported)
                  .value(QStringLiteral("total"))
                  .toObject()
                  .value(QStringLiteral("amount"))
                  .toInteger(),
              amount);
    if (sqlite) {
        EXPECT_EQ(digestOf(file), stored) << "the readers changed the database";
        EXPECT_EQ(serviceFiles(), QStringList{QStringLiteral("harvest.sqlite")});
    }

    // A writer storing transaction after transaction meanwhile: every read succeeds and so
    // does every store.
    QProcess storing;
    startAs(storing, service, writer,
            {serviceUrl, QStringLiteral("bus-9"), QStringLiteral("2000"), QStringLiteral("40")});
    ASSERT_TRUE(storing.waitForStarted());
    while (!storing.canReadLine() && storing.state() == QProcess::Running) {
        storing.waitForReadyRead(60000);
    }
    ASSERT_EQ(storing.readLine().trimmed(), QByteArray("ready"))
        << storing.readAllStandardError().toStdString();
    storing.write("go\n");
    ASSERT_TRUE(storing.waitForBytesWritten(10000));
    bool ended = false;
    do {
        const CliRun meanwhile = status();
        ASSERT_EQ(meanwhile.exitCode, 0) << meanwhile.err.toStdString();
        EXPECT_EQ(heldBy(meanwhile, label), std::make_pair(20, 300));
        // Without an event loop the process's end is seen only while waiting for it.
        ended = storing.waitForFinished(0) || storing.state() == QProcess::NotRunning;
    } while (!ended);
    EXPECT_EQ(storing.exitCode(), 0) << storing.readAllStandardError().toStdString();
    const CliRun after = status();
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(heldBy(after, QStringLiteral("bus-9")), std::make_pair(200, 2000));
}

// A database made by a harvest, then made older: its newest migration forgotten.
void forgetNewestMigration(const QString& url) {
    RawDatabase raw(url);
    ASSERT_TRUE(raw.isOpen());
    ASSERT_TRUE(raw.run(QStringLiteral("DELETE FROM schema_version WHERE version = ?"),
                        {knownSchemaVersion()}));
}

// harvest-status and export on a database that is not there, holds no schema or an older one:
// each says so with status 2, and none creates a file or a folder or changes the schema.
TEST(ReadOnlyCommands, CreateNoDatabaseAndMigrateNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScratchPostgresDatabase emptyPostgres;
    const ScratchPostgresDatabase olderPostgres;
    QFile(dir.filePath(QStringLiteral("empty.sqlite"))).open(QIODevice::WriteOnly);
    const QString olderSqlite =
        QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("old.sqlite"));
    for (const QString& url : {olderSqlite, olderPostgres.url()}) {
        QString error;
        ASSERT_NE(HarvestDatabase::open(url, &error), nullptr) << error.toStdString();
        forgetNewestMigration(url);
    }
    const QString older = QStringLiteral(
                              "baza je verzije %1, a ovaj program cita verziju %2; "
                              "harvest ce je dopuniti")
                              .arg(knownSchemaVersion() - 1)
                              .arg(knownSchemaVersion());
    const QString noSchema = QStringLiteral("baza jos nema podataka berbe");
    const struct {
        const char* what;
        QString url;
        QString says;
    } cases[] = {
        {"a mistyped file",
         QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("harvets.sqlite")),
         QStringLiteral("baza ne postoji")},
        {"a mistyped folder",
         QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("berab/harvest.sqlite")),
         QStringLiteral("baza ne postoji")},
        {"an empty file", QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("empty.sqlite")),
         noSchema},
        {"an empty PostgreSQL database", emptyPostgres.url(), noSchema},
        {"an older SQLite schema", olderSqlite, older},
        {"an older PostgreSQL schema", olderPostgres.url(), older},
    };
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString out = dir.filePath(QStringLiteral("out.json"));
    for (const auto& c : cases) {
        for (const QStringList& command :
             {QStringList{QStringLiteral("harvest-status")},
              QStringList{QStringLiteral("--json"), QStringLiteral("harvest-status")},
              QStringList{QStringLiteral("export"), QStringLiteral("--from"),
                          QStringLiteral("2024-01-01"), QStringLiteral("--to"),
                          QStringLiteral("2024-12-31"), QStringLiteral("--json"), out}}) {
            SCOPED_TRACE(std::string(c.what) + ": " + command.join(u' ').toStdString());
            const CliRun run = runCli(command + QStringList{QStringLiteral("--db"), c.url});
            EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.url + QStringLiteral(": ") + c.says))
                << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("empty.sqlite"))).size(), 0);
    for (const QString& url : {olderSqlite, olderPostgres.url()}) {
        RawDatabase raw(url);
        EXPECT_EQ(raw.value(QStringLiteral("SELECT MAX(version) FROM schema_version")).toInt(),
                  knownSchemaVersion() - 1);
    }
    RawDatabase empty(emptyPostgres.url());
    EXPECT_EQ(empty
                  .value(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                        "table_schema = 'public'"))
                  .toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Databases, ReadOnlyUsers, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvik::testing
