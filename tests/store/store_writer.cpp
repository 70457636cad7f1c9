// Stores made-up harvests of one printer into a harvest database, as a harvest process would:
//   store_writer URL PRINTER LAST STEP
// opens the database, prints "ready", waits for a line on its standard input, then stores the
// tickets 1 to LAST in harvests of STEP numbers each (with the daily reports of every tenth
// number), one transaction each. Exits 1 with the reason when a store fails.
#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <string>

#include "store/harvest_database.h"
#include "tests/store_support/made_harvest.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::cerr << "usage: store_writer URL PRINTER LAST STEP\n";
        return 2;
    }
    const QString printer = args[2];
    const int last = args[3].toInt();
    const int step = args[4].toInt();
    QString error;
    auto database = tarvik::HarvestDatabase::open(args[1], &error);
    if (!database) {
        std::cerr << error.toStdString() << '\n';
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int from = 1; from <= last; from += step) {
        const int to = std::min(last, from + step - 1);
        database->store(
            tarvik::testing::madeHarvest(printer, {(from + 9) / 10, to / 10}, {from, to}), &error);
        if (!error.isEmpty()) {
            std::cerr << error.toStdString() << '\n';
            return 1;
        }
    }
    return 0;
}
