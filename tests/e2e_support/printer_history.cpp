/*
 * Makes repeatable printer records from a seed, writes them as a simulator state file and reads
 * such a file back into the same structure. Calling addToHistory on a filled history continues its
 * numbering. writeStateFile and savedHistory depend on one byte layout: the offsets read by the
 * second must match the order and widths written by the first, so a field changed in one must
 * change in the other.
 */
#include "tests/e2e_support/printer_history.h"

#include <QByteArray>
#include <QDate>
#include <QFile>

#include "tests/e2e_support/printer_records.h"
#include "tests/support/payload_builder.h"

namespace tarvik::testing {

namespace {

// Readers of the simulator's little-endian payloads.
uint64_t le(const QByteArray& b, int at, int width) {
    // Goes from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234.
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b.at(at + i));
    }
    return v;
}
int u16(const QByteArray& b, int at) {
    return static_cast<int>(le(b, at, 2));
}
RawStamp stampAt(const QByteArray& b, int at) {
    return {static_cast<uint8_t>(b.at(at)), static_cast<uint8_t>(b.at(at + 1)),
            static_cast<uint8_t>(b.at(at + 2)), static_cast<uint8_t>(b.at(at + 3)),
            static_cast<uint8_t>(b.at(at + 4))};
}
// An amount is one byte of hundredths followed by four bytes of whole units, returned in
// hundredths: 99 and then 10 give 1099.
int64_t amountAt(const QByteArray& b, int at) {
    return static_cast<int64_t>(le(b, at + 1, 4)) * 100 + static_cast<uint8_t>(b.at(at));
}

// A small deterministic generator, the same on every run.
struct Numbers {
    uint32_t state;
    uint32_t below(uint32_t n) {
        // The unsigned arithmetic wraps at 32 bits by design. The low eight bits are dropped
        // because they repeat soonest in such a generator. n must not be zero.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

// Minutes count from midnight, so 570 becomes 9:30. The year is stored as an offset from 2000 in
// one byte.
RawStamp stampOf(QDate day, int minutes) {
    return {static_cast<uint8_t>(minutes % 60), static_cast<uint8_t>(minutes / 60),
            static_cast<uint8_t>(day.day()), static_cast<uint8_t>(day.month()),
            static_cast<uint8_t>(day.year() - 2000)};
}

QDate dayOf(int report) {
    return QDate(2025, 1, 1).addDays(report);
}

}  // namespace

void addToHistory(PrinterHistory& h, int reports, int tickets, int seed) {
    Numbers rng{static_cast<uint32_t>(seed) * 2654435761u + 7u};
    const int firstReport = h.reports.empty() ? 1 : h.reports.rbegin()->first + 1;
    const int firstTicket = h.tickets.empty() ? 1 : h.tickets.rbegin()->first + 1;
    int64_t inAll = h.tickets.empty() ? 48213 : h.tickets.rbegin()->second.ticketsInAll;
    for (int i = 0; i < tickets; ++i) {
        const int number = firstTicket + i;
        // Spreads the tickets evenly in rising order: 10 tickets over 3 reports give offsets 0 0 0
        // 0 1 1 1 2 2 2. Without reports they all belong to the period still open.
        const int report = firstReport + (reports > 0 ? i * reports / tickets : 0);
        // Braced initialisers are evaluated left to right, so the order of these fields fixes
        // which random number each one gets.
        TicketRecord t{number,
                       stampOf(dayOf(report), 330 + static_cast<int>(rng.below(900))),
                       report,
                       1 + static_cast<int>(rng.below(3000)),
                       i + 1,
                       ++inAll,
                       static_cast<int>(rng.below(4)) * 2500,
                       1 + static_cast<int>(rng.below(9))};
        // A faulty clock once wrote impossible stamps.
        if (number % 97 == 5) {
            t.stamp.minute = 60;
        } else if (number % 89 == 7) {
            t.stamp.hour = 25;
        }
        h.tickets[number] = t;
    }
    for (int i = 0; i < reports; ++i) {
        const int number = firstReport + i;
        // inAll already includes the new tickets, so the running total restarts from its old
        // value. From 48213, 10 tickets over 3 reports give 48216, 48219 and 48223; the last
        // report reaches inAll.
        DailyReportRecord r{
            number, stampOf(dayOf(number), 21 * 60 + 30 + static_cast<int>(rng.below(25))),
            static_cast<int>(rng.below(500)), inAll - tickets + (i + 1) * tickets / reports,
            static_cast<int64_t>(rng.below(2000000)) * 100 + rng.below(100)};
        if (number % 37 == 0) {
            r.stamp.month = 13;
        }
        // Past 32 bits of hundredths: a fleet's long-running totals.
        if (number % 11 == 3) {
            // The constant is 4294967295 whole units and 99 hundredths, the most the file's amount
            // field can hold, so subtracting keeps the value in range.
            r.amount = 429496729599LL - rng.below(1000000);
        }
        h.reports[number] = r;
    }
    // The open period is numbered one past the last closed report, or 1 when there is none.
    h.state.report = (h.reports.empty() ? 0 : h.reports.rbegin()->first) + 1;
    h.state.ticketsInPeriod = static_cast<int>(rng.below(40));
    h.state.ticketsInAll = inAll;
    h.state.lastTicket = h.tickets.empty() ? 0 : h.tickets.rbegin()->first;
    h.state.articleReset = stampOf(dayOf(firstReport), 21 * 60 + 40);
    h.state.turnoverReset = {5, 22, 5, 13, 26};
    // The totals are replaced, not extended, so a second call still leaves exactly nine.
    h.conductors.clear();
    for (int n = 1; n <= 9; ++n) {
        h.conductors.push_back(
            {n, static_cast<int>(rng.below(65536)),
             n == 9 ? 429496729599LL : static_cast<int64_t>(rng.below(10000000))});
    }
    // Conductor 9 comes last, and savedHistory takes the grand total from the same entry.
    h.state.grandTotal = h.conductors.back().amount;
}

PrinterHistory madeHistory(int reports, int tickets, int seed) {
    PrinterHistory h;
    addToHistory(h, reports, tickets, seed);
    return h;
}

bool writeStateFile(const QString& path, const PrinterHistory& h) {
    QByteArray text;
    const auto line = [&text](const QByteArray& key, const Payload& p) {
        text += key + ' ' + p.bytes.toHex() + '\n';
    };
    // Returns the payload it was given, so further fields can be chained and nested calls append
    // to the same bytes.
    const auto stamp = [](Payload& p, const RawStamp& s) -> Payload& {
        return p.stamp(s.minute, s.hour, s.day, s.month, s.year);
    };
    const StateSnapshot& s = h.state;
    Payload current;
    // The fields take 2 + 2 + 4 + 2 + 5 + 1 + 5 = 21 bytes, the size savedHistory insists on. The
    // zero byte separates the two stamps.
    current.u16(s.report).u16(s.ticketsInPeriod).u32(static_cast<uint32_t>(s.ticketsInAll));
    stamp(current.u16(s.lastTicket), s.articleReset).u8(0);
    line("current", stamp(current, s.turnoverReset));
    for (const ConductorTotals& c : h.conductors) {
        line("totals " + QByteArray::number(c.conductor),
             Payload().u8(c.conductor).u16(c.quantity).amount(static_cast<uint64_t>(c.amount)));
    }
    for (const auto& [n, r] : h.reports) {
        Payload p;
        // The zero byte after the stamp puts the ticket count at offset 8.
        stamp(p.u16(r.number), r.stamp).u8(0).u16(r.tickets);
        p.u32(static_cast<uint32_t>(r.ticketsInAll)).amount(static_cast<uint64_t>(r.amount));
        line("report " + QByteArray::number(n), p);
    }
    for (const auto& [n, t] : h.tickets) {
        Payload p;
        stamp(p.u16(t.number), t.stamp).u8(0).u16(t.report).u16(t.article).u16(t.ordinal);
        p.u32(static_cast<uint32_t>(t.ticketsInAll)).u16(t.discount).u8(t.conductor);
        line("ticket " + QByteArray::number(n), p);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

std::optional<PrinterHistory> savedHistory(const QString& path, QString& error) {
    const std::optional<PrinterRecords> saved = readPrinterRecords(path, error);
    if (!saved) {
        return std::nullopt;
    }
    PrinterHistory h;
    for (const auto& [n, p] : saved->reports) {
        h.reports[n] = {u16(p, 0), stampAt(p, 2), u16(p, 8), static_cast<int64_t>(le(p, 10, 4)),
                        amountAt(p, 14)};
    }
    for (const auto& [n, p] : saved->tickets) {
        h.tickets[n] = {u16(p, 0),  stampAt(p, 2),
                        u16(p, 8),  u16(p, 10),
                        u16(p, 12), static_cast<int64_t>(le(p, 14, 4)),
                        u16(p, 18), static_cast<uint8_t>(p.at(20))};
    }
    const QByteArray& c = saved->current;
    // Checked before any offset in the record is read; an absent or differently sized record makes
    // the whole read fail.
    if (c.size() != 21) {
        error = QStringLiteral("no current state in ") + path;
        return std::nullopt;
    }
    for (int n = 1; n <= 9; ++n) {
        const QByteArray& t = saved->totals[size_t(n)];
        h.conductors.push_back({static_cast<uint8_t>(t.at(0)), u16(t, 1), amountAt(t, 3)});
    }
    // The current record has no grand total, so it comes from conductor 9, which the loop above
    // must have added first.
    h.state = {u16(c, 0),      u16(c, 2),      static_cast<int64_t>(le(c, 4, 4)), u16(c, 8),
               stampAt(c, 10), stampAt(c, 16), h.conductors.back().amount};
    return h;
}

}  // namespace tarvik::testing
