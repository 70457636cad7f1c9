/*
 * Turns the data of an export into one table of rows and a total, laid out by the chosen grouping.
 * exportTable hands an empty table to the builder of that grouping, which sets the columns,
 * appends the rows and counts the undated records. The total is then summed from the finished
 * rows, so it holds just what the rows show. undatedNote reads the same table afterwards to word
 * what was left out.
 */
#include "cli/export_table.h"

#include <array>
#include <map>

namespace tarvik::cli {

namespace {

using Kind = ExportColumn::Kind;

// Indexed by the value of ExportGrouping, so the order here must match the enumerators:
// "conductor" at index 2 is ExportGrouping::Conductor.
constexpr std::array<const char*, 4> GroupingNames{"printer", "day", "conductor", "article"};

const ExportColumn PrinterColumn{QStringLiteral("Stampac"), QStringLiteral("printer"), Kind::Text};
const ExportColumn ReportsColumn{QStringLiteral("Br.izvestaja"), QStringLiteral("reports"),
                                 Kind::Count};
const ExportColumn TicketsColumn{QStringLiteral("Br.karata"), QStringLiteral("tickets"),
                                 Kind::Count};
const ExportColumn AmountColumn{QStringLiteral("Uk.iznos"), QStringLiteral("amount"), Kind::Amount};
const ExportColumn DiscountedColumn{QStringLiteral("Sa popustom"), QStringLiteral("discounted"),
                                    Kind::Count};

// Serves counts, amounts and conductor or article numbers alike; the Kind of the column tells them
// apart.
ExportCell count(int64_t value) {
    return {{}, {}, value, false};
}

ExportCell text(const QString& value) {
    return {value, {}, 0, false};
}

// The cell that stands for the records without a valid date.
const ExportCell Undated{{}, {}, 0, true};

// Appends the sums after the key cells in the order reports, tickets, amount. The caller's columns
// must end in that same order, since cells are matched to columns by position alone.
void addSums(ExportTable& table, std::vector<ExportCell> keys, const ReportSums& sums) {
    keys.push_back(count(sums.reports));
    keys.push_back(count(sums.tickets));
    keys.push_back(count(sums.amount));
    table.rows.push_back(std::move(keys));
}

// The counterpart of addSums for ticket groupings: the columns must end in tickets, then
// discounted.
void addCounts(ExportTable& table, std::vector<ExportCell> keys, const TicketSums& sums) {
    keys.push_back(count(sums.tickets));
    keys.push_back(count(sums.discounted));
    table.rows.push_back(std::move(keys));
}

void byPrinter(const ExportData& data, ExportTable& table) {
    table.columns = {PrinterColumn,
                     {QStringLiteral("Napomena"), QStringLiteral("note"), Kind::Text},
                     ReportsColumn,
                     TicketsColumn,
                     AmountColumn};
    // Adds up the days of each printer first. A printer without any gets a fresh entry from the
    // lookup below, and so still has its row.
    std::map<QString, ReportSums> sums;
    for (const ReportDay& day : data.reportDays) {
        sums[day.printer].add(day.sums);
    }
    for (const ExportPrinter& printer : data.printers) {
        addSums(table, {text(printer.name), text(printer.note)}, sums[printer.name]);
        if (table.undatedIncluded && printer.undatedReports.reports > 0) {
            // The undated mark takes the place of the note, which keeps the row as wide as the
            // columns.
            addSums(table, {text(printer.name), Undated}, printer.undatedReports);
        }
        // Counted whether or not the row was added, because undatedNote needs the number when the
        // records are left out.
        table.undated += printer.undatedReports.reports;
    }
}

void byDay(const ExportData& data, ExportTable& table) {
    table.columns = {{QStringLiteral("Datum"), QStringLiteral("date"), Kind::Date},
                     ReportsColumn,
                     TicketsColumn,
                     AmountColumn};
    std::map<QDate, ReportSums> sums;
    for (const ReportDay& day : data.reportDays) {
        sums[day.day].add(day.sums);
    }
    // Walks the calendar, not the map, so days without reports get rows and both ends count: from
    // the 1st to the 3rd gives three rows.
    for (QDate day = data.request.from; day <= data.request.to; day = day.addDays(1)) {
        addSums(table, {{{}, day, 0, false}}, sums[day]);
    }
    ReportSums undated;
    for (const ExportPrinter& printer : data.printers) {
        undated.add(printer.undatedReports);
    }
    // Like every day of the period, a row also when it holds nothing.
    if (table.undatedIncluded) {
        addSums(table, {Undated}, undated);
    }
    table.undated = undated.reports;
}

void byTicketKey(const ExportData& data, ExportTable& table, const ExportColumn& key) {
    table.columns = {PrinterColumn, key, TicketsColumn, DiscountedColumn};
    // Keeps pointers into data.ticketCounts instead of copies, valid as long as data is unchanged
    // here. Rows of one printer stay in the order they have in ticketCounts, as a multimap keeps
    // equal keys in insertion order.
    std::multimap<QString, const TicketCount*> counts;
    for (const TicketCount& row : data.ticketCounts) {
        counts.emplace(row.printer, &row);
    }
    for (const ExportPrinter& printer : data.printers) {
        // A printer without tickets yields an empty range and no row, unlike in byPrinter.
        const auto [first, last] = counts.equal_range(printer.name);
        for (auto row = first; row != last; ++row) {
            addCounts(table, {text(printer.name), count(row->second->key)}, row->second->sums);
        }
        if (table.undatedIncluded && printer.undatedTickets.tickets > 0) {
            addCounts(table, {text(printer.name), Undated}, printer.undatedTickets);
        }
        table.undated += printer.undatedTickets.tickets;
    }
}

}  // namespace

// Matches the exact, case-sensitive name; any other text gives no grouping.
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
    // Must be set before the builders run, as they read it from the table to decide on undated
    // rows.
    table.undatedIncluded = data.request.undated;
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
    table.total.resize(table.columns.size());
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            // Skips key columns, whose cells also use `number`: conductors 3 and 5 with 10 and 20
            // tickets total 30 tickets, while the conductor's total cell stays 0.
            if (table.columns[c].summed()) {
                table.total[c].number += row[c].number;
            }
        }
    }
    return table;
}

QString undatedNote(const ExportTable& table) {
    if (table.undated == 0 || table.undatedIncluded) {
        return {};
    }
    // `undated` counts daily reports in these two groupings and tickets in the others, so the
    // wording follows the grouping.
    const bool reports =
        table.grouping == ExportGrouping::Printer || table.grouping == ExportGrouping::Day;
    return (reports ? QStringLiteral("dnevni izvestaji bez ispravnog datuma, izostavljeni: %1 "
                                     "(--undated ih uracunava)")
                    : QStringLiteral("karte bez ispravnog datuma, izostavljene: %1 "
                                     "(--undated ih uracunava)"))
        .arg(table.undated);
}

}  // namespace tarvik::cli
