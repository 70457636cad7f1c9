#pragma once

#include <QString>

#include "store/harvest_batch.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {

// A harvest database of schema version 1, as the program made it before printer histories and
// names compared letter case aside, for the migration to bring up to date.
class VersionOneDatabase {
  public:
    // Makes the schema of version 1 in the empty database the URL names.
    explicit VersionOneDatabase(const QString& url);

    bool isOpen() const { return raw_.isOpen(); }
    RawDatabase& raw() { return raw_; }
    // Stores the harvest as that program did: the printer by its exact name, its run, the
    // records it did not hold, the gaps of the asked ranges, the state and the totals. The run's
    // id.
    qint64 store(const PrinterHarvest& harvest);

  private:
    RawDatabase raw_;
};

}  // namespace tarvik::testing
