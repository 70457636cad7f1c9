/*
 * Puts the reads and writes of the harvest store behind one interface and turns database failures
 * into Serbian error texts. A write hands inTransaction a lambda that calls the functions working
 * on single statements; a read catches SqlFailure itself and returns an empty result. The object
 * owns its connection, which the two factories open: one migrates the schema before handing the
 * object out, the other does not.
 */
#include "store/harvest_database.h"

#include <QStandardPaths>

#include "store/database_reader.h"
#include "store/database_url.h"
#include "store/harvest_status.h"
#include "store/harvest_writer.h"
#include "store/migrations.h"
#include "store/run_attention.h"
#include "store/sql_connection.h"
#include "store/sql_statement.h"
#include "store/sql_transaction.h"

namespace tarvik {

namespace {

const QString kWriteFailed = QStringLiteral("Upis u bazu nije uspeo: %1");
const QString kReadFailed = QStringLiteral("Citanje baze nije uspelo: %1");

// The harvest database over one Qt SQL connection of its own.
class SqlHarvestDatabase : public HarvestDatabase {
  public:
    explicit SqlHarvestDatabase(std::unique_ptr<SqlConnection> connection)
        : connection_(std::move(connection)) {}

    // Only SqlFailure becomes an error text; another exception passes through to the caller. As
    // zeros also mean a printer with nothing held, a caller has to look at the error text to tell
    // a failed read from an empty one.
    HeldNumbers held(const QString& printer, QString* error) override {
        try {
            error->clear();
            return readHeld(connection_->database(), printer);
        } catch (const SqlFailure& failure) {
            *error = kReadFailed.arg(describe(failure.error()));
            return HeldNumbers{};
        }
    }

    StoredHarvest store(const PrinterHarvest& harvest, QString* error) override {
        StoredHarvest stored;
        int retries = 0;
        const bool done = inTransaction(
            *connection_,
            [&](SqlTransaction& transaction) {
                // The lambda can run again after a concurrent transaction, so it assigns the whole
                // result anew and carries nothing over from the attempt before. The attention is
                // worked out from that result and stored under its run id, hence the order.
                stored = writeHarvest(transaction, harvest);
                stored.attention = runAttention(harvest, stored);
                writeRunAttention(transaction, stored.runId, stored.attention);
            },
            kWriteFailed, error, &retries);
        if (!done) {
            // The lambda may have filled the result before the transaction failed; without this
            // the caller would get a run id and counts of rows that were not kept.
            stored = StoredHarvest{};
        }
        // Set after the reset, so that a store that failed still tells how often it was retried.
        stored.retries = retries;
        return stored;
    }

    bool recordRun(const QString& printer, const QString& port, const QString& note,
                   const QDateTime& started, const QDateTime& ended, const QString& outcome,
                   const QString& message, QString* error) override {
        return inTransaction(
            *connection_,
            [&](SqlTransaction& transaction) {
                writeEmptyRun(transaction, printer, port, note, started, ended, outcome, message);
            },
            kWriteFailed, error);
    }

    std::vector<PrinterStatus> status(QString* error) override {
        try {
            // readStatus runs several queries; in one transaction the printers, gaps and conflicts
            // belong together.
            SqlTransaction transaction(*connection_, SqlTransaction::Isolation::ReadOnly);
            std::vector<PrinterStatus> printers = readStatus(transaction);
            transaction.commit();
            error->clear();
            return printers;
        } catch (const SqlFailure& failure) {
            *error = kReadFailed.arg(describe(failure.error()));
            return {};
        }
    }

    bool rename(const QString& from, const QString& to, QString* error) override {
        QString refusal;
        const bool done = inTransaction(
            *connection_,
            [&](SqlTransaction& transaction) { refusal = renamePrinter(transaction, from, to); },
            kWriteFailed, error);
        // A refusal is no database failure: the transaction ends normally and `done` is true, so
        // the reason is passed on here, without the text of kWriteFailed around it.
        if (done && !refusal.isEmpty()) {
            *error = refusal;
        }
        return done && refusal.isEmpty();
    }

  private:
    std::unique_ptr<SqlConnection> connection_;
};

}  // namespace

std::unique_ptr<HarvestDatabase> HarvestDatabase::open(const QString& url, QString* error) {
    const auto parts = DatabaseUrl::parse(url, error);
    if (!parts) {
        return nullptr;
    }
    auto connection = SqlConnection::open(*parts, error);
    // The test for a null connection comes first, as migrate is given the object itself.
    if (!connection || !migrate(*connection, error)) {
        return nullptr;
    }
    error->clear();
    return std::make_unique<SqlHarvestDatabase>(std::move(connection));
}

std::unique_ptr<HarvestDatabase> HarvestDatabase::openForReading(const QString& url,
                                                                 QString* error) {
    const auto parts = DatabaseUrl::parse(url, error);
    if (!parts) {
        return nullptr;
    }
    auto connection = openReader(*parts, error);
    if (!connection) {
        return nullptr;
    }
    error->clear();
    return std::make_unique<SqlHarvestDatabase>(std::move(connection));
}

QString HarvestDatabase::defaultUrl() {
    // The generic data folder is shared by all programs of the user, so the path adds a folder of
    // its own.
    return QStringLiteral("sqlite:") +
           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tarvik-ticket/harvest.sqlite");
}

}  // namespace tarvik
