#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace tarvik::testing {

// The records of the project simulator as it saves them in its state file (`--state`), each the
// bytes after the record's number. Records the file leaves out are zeros, as on the device.
struct PrinterRecords {
    static constexpr int CompanyBytes = 38;
    static constexpr int ConductorBytes = 37;  // name, password
    static constexpr int ArticleBytes = 38;    // name, spare byte, tax index, price
    static constexpr int SalesBytes = 9;       // quantity sold, amount
    static constexpr int TotalsBytes = 8;      // number, quantity, amount
    static constexpr int Articles = 3000;

    PrinterRecords();

    std::array<QByteArray, 21> company;     // [1..20]
    std::array<QByteArray, 10> conductors;  // [1..9]
    std::vector<QByteArray> articles;       // [1..3000]: article bytes, then sales bytes
    std::array<QByteArray, 16> logoChunks;  // 256 bytes each
    quint8 logoFlag = 0;
    QByteArray tax;                     // the 46-byte tax-rate record; empty when left out
    QByteArray current;                 // the current-state reply payload; empty when left out
    qint64 clockOffsetSeconds = 0;      // the clock ahead of the host's local time
    std::map<int, QByteArray> reports;  // reply payloads by number
    std::map<int, QByteArray> tickets;  // reply payloads by number
    std::array<QByteArray, 10> totals;  // [1..9]: the conductors' totals reply payloads
};

// Reads a state file; nullopt, with the reason in `error`, when it cannot be read or parsed.
std::optional<PrinterRecords> readPrinterRecords(const QString& path, QString& error);

struct LoggedRequest {
    QDateTime at;  // when the simulator had it complete
    QByteArray frame;
};

// The requests a simulator's frame log (`--log`) shows it received, in order.
std::vector<LoggedRequest> requestsReceived(const QString& logPath);

}  // namespace tarvik::testing
