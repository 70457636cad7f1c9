#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <ostream>

#include "store/harvest_database.h"
#include "tests/store_support/postgres_cluster.h"

namespace tarvik::testing {

enum class Backend { Sqlite, Postgresql };

// A test run on an empty SQLite file and again on an empty database of the PostgreSQL cluster.
class StoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            ASSERT_TRUE(folder_.isValid());
            url_ = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("harvest.sqlite"));
        } else {
            postgres_.emplace();
            url_ = postgres_->url();
            ASSERT_FALSE(url_.isEmpty());
        }
    }

    // The database opened as the program opens it; fails the test when it does not open.
    std::unique_ptr<HarvestDatabase> openDatabase() {
        QString error = QStringLiteral("not set");
        auto database = HarvestDatabase::open(url_, &error);
        EXPECT_NE(database, nullptr) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return database;
    }

    QTemporaryDir folder_;
    std::optional<ScratchPostgresDatabase> postgres_;
    QString url_;
};

// Stores the harvest; fails the test when the store fails.
inline StoredHarvest storeOk(HarvestDatabase& database, const PrinterHarvest& harvest) {
    QString error = QStringLiteral("not set");
    StoredHarvest stored = database.store(harvest, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return stored;
}

inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "sqlite" : "postgresql";
}

}  // namespace tarvik::testing

// Runs the test suite `suite` (a StoreTest) on both databases.
#define TARVIK_ON_BOTH_DATABASES(suite)                                                 \
    INSTANTIATE_TEST_SUITE_P(Databases, suite,                                          \
                             ::testing::Values(::tarvik::testing::Backend::Sqlite,      \
                                               ::tarvik::testing::Backend::Postgresql), \
                             ::tarvik::testing::backendName)
