#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>

namespace tarvik {

// A stamp as the printer stores it: minute, hour, day, month, year - 2000, all plain bytes.
// Kept raw, so an impossible one (month 13, minute 60) stays what the printer holds.
struct RawStamp {
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0;

    // The printer's wall-clock moment (no time zone; the QDateTime is in UTC so that no local
    // daylight-saving gap can make it invalid), or nothing when the bytes make no valid one.
    std::optional<QDateTime> moment() const;
    bool operator==(const RawStamp&) const = default;
};

// One daily report (reply 0xA1) as read; amounts in hundredths.
struct DailyReportRecord {
    int number = 0;
    RawStamp stamp;
    int tickets = 0;
    int64_t ticketsInAll = 0;
    int64_t amount = 0;
    bool operator==(const DailyReportRecord&) const = default;
};

// One sold ticket (reply 0xB1) as read; the discount in hundredths of a percent.
struct TicketRecord {
    int number = 0;
    RawStamp stamp;
    int report = 0;
    int article = 0;
    int ordinal = 0;
    int64_t ticketsInAll = 0;
    int discount = 0;
    int conductor = 0;
    bool operator==(const TicketRecord&) const = default;
};

// The current daily report's state (reply 0xC1) with the grand total of the chained
// administrator's totals (0x91 for conductor 9), in hundredths.
struct StateSnapshot {
    int report = 0;
    int ticketsInPeriod = 0;
    int64_t ticketsInAll = 0;
    int lastTicket = 0;
    RawStamp articleReset;
    RawStamp turnoverReset;
    int64_t grandTotal = 0;
    bool operator==(const StateSnapshot&) const = default;
};

// One conductor's totals (reply 0x91); the amount in hundredths.
struct ConductorTotals {
    int conductor = 0;
    int quantity = 0;
    int64_t amount = 0;
    bool operator==(const ConductorTotals&) const = default;
};

}  // namespace tarvik
