#pragma once

#include <QString>

namespace tarvik::testing {

// The PostgreSQL cluster that the ctest fixture "postgres" starts (tests/support/pg-cluster):
// a test that uses it has FIXTURES_REQUIRED postgres and links tarvik_store_test_support.

// The URL of the cluster's "postgres" database through its Unix socket (through TCP on
// 127.0.0.1 with `tcp`). Empty, and the test failed, when the fixture did not start it.
QString postgresClusterUrl(bool tcp = false);

// A database of its own on the cluster, created empty and dropped with the object.
class ScratchPostgresDatabase {
  public:
    ScratchPostgresDatabase();
    ~ScratchPostgresDatabase();
    ScratchPostgresDatabase(const ScratchPostgresDatabase&) = delete;
    ScratchPostgresDatabase& operator=(const ScratchPostgresDatabase&) = delete;

    // Its URL through the socket (through TCP with `tcp`); empty, and the test failed, when it
    // could not be made.
    QString url(bool tcp = false) const;

  private:
    QString name_;
};

}  // namespace tarvik::testing
