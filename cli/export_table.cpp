/*
 * Turns the data of a period into one table of typed cells, each holding a text, a date or a
 * number that is not yet formatted. exportTable picks a builder by grouping; the builder sets the
 * columns, appends rows whose cells stand in the same order, and adds up the records left out for
 * their date. The totals are summed afterwards from the finished rows, so they agree with what the
 * rows hold. Two look-ups translate between a grouping and its word, and undatedNote puts the
 * count of omitted records into words.
 */
#include "cli/export_table.h"

#include <array>
#include <map>

namespace tarvik::cli {

namespace {

using Kind = ExportColumn::Kind;

// Indexed by the value of ExportGrouping in both directions, so the order must follow the
// enumerators: Day is 1, and so is "day".
constexpr std::array<const char*, 4> GroupingNames{"printer", "day", "conductor", "article"};

const ExportColumn PrinterColumn{QStringLiteral("Stampac"), QStringLiteral("printer"), Kind::Text};
const ExportColumn ReportsColumn{QStringLiteral("Br.izvestaja"), QStringLiteral("reports"),
                                 Kind::Count};
const ExportColumn TicketsColumn{QStringLiteral("Br.karata"), QStringLiteral("tickets"),
                                 Kind::Count};
const ExportColumn AmountColumn{QStringLiteral("Uk.iznos"), QStringLiteral("amount"), Kind::Amount};
const ExportColumn DiscountedColumn{QStringLiteral("Sa popustom"), QStringLiteral("discounted"),
                                    Kind::Count};

// Amounts pass through here as well as counts; the kind of the column tells them apart.
ExportCell count(int64_t value) {
    return {{}, {}, value};
}

struct ReportSums {
    int64_t reports = 0;
    int64_t tickets = 0;
    int64_t amount = 0;
    void add(const ReportDay& day) {
        reports += day.reports;
        tickets += day.tickets;
        amount += day.amount;
    }
};

// Appends reports, tickets and amount behind the key cells, so the caller's columns must end with
// these three in this order.
void addSums(ExportTable& table, std::vector<ExportCell> keys, const ReportSums& sums) {
    keys.push_back(count(sums.reports));
    keys.push_back(count(sums.tickets));
    keys.push_back(count(sums.amount));
    table.rows.push_back(std::move(keys));
}

void byPrinter(const ExportData& data, ExportTable& table) {
    table.columns = {PrinterColumn,
                     {QStringLiteral("Napomena"), QStringLiteral("note"), Kind::Text},
                     ReportsColumn,
                     TicketsColumn,
                     AmountColumn};
    // Sums the days under each name. The look-up below creates a zero sum for a printer without
    // reports, which is how it still gets a row. Rows follow data.printers, so a name absent from
    // there gets none.
    std::map<QString, ReportSums> sums;
    for (const ReportDay& day : data.reportDays) {
        sums[day.printer].add(day);
    }
    for (const ExportPrinter& printer : data.printers) {
        addSums(table, {{printer.name, {}, 0}, {printer.note, {}, 0}}, sums[printer.name]);
        table.undated += printer.undatedReports;
    }
}

void byDay(const ExportData& data, ExportTable& table) {
    table.columns = {{QStringLiteral("Datum"), QStringLiteral("date"), Kind::Date},
                     ReportsColumn,
                     TicketsColumn,
                     AmountColumn};
    std::map<QDate, ReportSums> sums;
    for (const ReportDay& day : data.reportDays) {
        sums[day.day].add(day);
    }
    // Both ends count: the 1st to the 3rd gives three rows, with zeros from the map for a day
    // without reports.
    for (QDate day = data.request.from; day <= data.request.to; day = day.addDays(1)) {
        addSums(table, {{{}, day, 0}}, sums[day]);
    }
    for (const ExportPrinter& printer : data.printers) {
        table.undated += printer.undatedReports;
    }
}

// The rows come already counted and keep the order of ticketCounts. The key sits in the number
// field, but its column's kind keeps it out of the totals.
void byTicketKey(const ExportData& data, ExportTable& table, const ExportColumn& key) {
    table.columns = {PrinterColumn, key, TicketsColumn, DiscountedColumn};
    for (const TicketCount& row : data.ticketCounts) {
        table.rows.push_back(
            {{row.printer, {}, 0}, {{}, {}, row.key}, count(row.tickets), count(row.discounted)});
    }
    for (const ExportPrinter& printer : data.printers) {
        table.undated += printer.undatedTickets;
    }
}

}  // namespace

std::optional<ExportGrouping> exportGroupingNamed(const QString& name) {
    for (size_t i = 0; i < GroupingNames.size(); ++i) {
        if (name == QLatin1String(GroupingNames[i])) {
            return static_cast<ExportGrouping>(i);
        }
    }
    return std::nullopt;
}

QString exportGroupingName(ExportGrouping grouping) {
    return QLatin1String(GroupingNames[static_cast<size_t>(grouping)]);
}

ExportTable exportTable(const ExportData& data, ExportGrouping grouping) {
    ExportTable table;
    table.grouping = grouping;
    switch (grouping) {
        case ExportGrouping::Printer:
            byPrinter(data, table);
            break;
        case ExportGrouping::Day:
            byDay(data, table);
            break;
        case ExportGrouping::Conductor:
            byTicketKey(data, table,
                        {QStringLiteral("Kondukter"), QStringLiteral("conductor"), Kind::Key});
            break;
        case ExportGrouping::Article:
            byTicketKey(data, table,
                        {QStringLiteral("Artikal"), QStringLiteral("article"), Kind::Key});
            break;
    }
    // Every row needs a cell for each column, as row[c] is not checked.
    table.total.resize(table.columns.size());
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (table.columns[c].summed()) {
                table.total[c].number += row[c].number;
            }
        }
    }
    return table;
}

QString undatedNote(const ExportTable& table) {
    if (table.undated == 0) {
        return {};
    }
    // The builders for printers and days add up undated reports, the one for conductors and
    // articles undated tickets.
    const bool reports =
        table.grouping == ExportGrouping::Printer || table.grouping == ExportGrouping::Day;
    return (reports ? QStringLiteral("dnevni izvestaji bez ispravnog datuma, izostavljeni: %1")
                    : QStringLiteral("karte bez ispravnog datuma, izostavljene: %1"))
        .arg(table.undated);
}

}  // namespace tarvik::cli
