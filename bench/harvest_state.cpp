// Writes a simulated printer's state file holding a fiscal history for the harvest benchmark.
// Usage: harvest_state FILE REPORTS TICKETS SEED
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e_support/printer_history.h"

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fputs("usage: harvest_state FILE REPORTS TICKETS SEED\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const auto history =
        tarvik::testing::madeHistory(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (!tarvik::testing::writeStateFile(path, history)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
