/*
 * Computes harvest records from a printer's name and a record number, so that separate processes
 * and repeated calls get the same records without sharing data. The name is reduced to a small
 * salt, which shifts the values so that printers tend to differ. madeHarvest() puts the single
 * records together into a whole harvest; apart from its start and end times, its content depends
 * only on its arguments.
 */
#include "tests/store_support/made_harvest.h"

#include <QDateTime>

namespace tarvik::testing {

namespace {

// The same for the same name in every process (Qt's own hash is seeded per process).
int nameSalt(const QString& printer) {
    // The remainder keeps the salt between 0 and 999 at each step, so the product cannot overflow
    // an int. "bus-1" goes through 98, 155, 920 and 565 to 564.
    int salt = 0;
    for (const QChar c : printer) {
        salt = (salt * 31 + c.unicode()) % 1000;
    }
    return salt;
}

// Later for a higher number, as on a printer: `minutes` after the first of January 2024.
RawStamp madeStamp(int minutes) {
    const QDateTime moment =
        QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(minutes * 60);
    // The year is kept as its distance from 2000. For report 1 the 2700 minutes give 2 January
    // 2024, 21:00, stored as 0, 21, 2, 1, 24.
    return RawStamp{uint8_t(moment.time().minute()), uint8_t(moment.time().hour()),
                    uint8_t(moment.date().day()), uint8_t(moment.date().month()),
                    uint8_t(moment.date().year() - 2000)};
}

}  // namespace

DailyReportRecord madeReport(const QString& printer, int number) {
    const int salt = nameSalt(printer);
    DailyReportRecord report;
    report.number = number;
    // A day's report each evening.
    report.stamp = madeStamp(number * 24 * 60 + 21 * 60);
    report.tickets = (number * 7 + salt) % 65536;
    // Widened before the multiplication, so that the product is made in 64 bits.
    report.ticketsInAll = int64_t(number) * 1000 + salt;
    // Past 32 bits for every third number.
    report.amount = int64_t(number) * 100003 + salt + (number % 3 == 0 ? (int64_t(1) << 33) : 0);
    return report;
}

TicketRecord madeTicket(const QString& printer, int number) {
    const int salt = nameSalt(printer);
    TicketRecord ticket;
    ticket.number = number;
    // A ticket every seven minutes, twenty a day.
    ticket.stamp = madeStamp((number / 20) * 24 * 60 + 6 * 60 + (number % 20) * 7);
    // Twenty consecutive numbers share a day and a report. Ticket 45 falls on 3 January at 06:35,
    // in report 3, as its sixth ticket.
    ticket.report = 1 + number / 20;
    ticket.article = 1 + (number + salt) % 100;
    ticket.ordinal = 1 + number % 20;
    ticket.ticketsInAll = int64_t(number) + 1000 * salt;
    ticket.discount = (number * 50) % 10001;
    // Stays between 1 and 9, the conductors for whom madeHarvest() makes totals.
    ticket.conductor = 1 + (number + salt) % 9;
    return ticket;
}

PrinterHarvest madeHarvest(const QString& printer, NumberRange reports, NumberRange tickets) {
    PrinterHarvest harvest;
    harvest.printer = printer;
    // The salt is padded to three digits, so the port number has four: 9564 for "bus-1".
    harvest.port =
        QStringLiteral("tcp://127.0.0.1:9%1").arg(nameSalt(printer), 3, 10, QLatin1Char('0'));
    harvest.note = QStringLiteral("vozilo ") + printer;
    harvest.started = QDateTime::currentDateTimeUtc();
    harvest.ended = harvest.started.addSecs(90);
    harvest.reportRange = reports;
    harvest.ticketRange = tickets;
    // A range whose end lies below its start gives no records; store_writer passes 1 to 0 when its
    // step covers no tenth number.
    for (int number = reports.from; number <= reports.to; ++number) {
        harvest.reports.push_back(madeReport(printer, number));
    }
    for (int number = tickets.from; number <= tickets.to; ++number) {
        harvest.tickets.push_back(madeTicket(printer, number));
    }
    // The values are matched to the fields by position, so their order must follow StateSnapshot.
    harvest.state = StateSnapshot{reports.to + 1,
                                  12,
                                  int64_t(tickets.to) * 3,
                                  tickets.to,
                                  madeStamp(1),
                                  madeStamp(2),
                                  (int64_t(1) << 35) + nameSalt(printer)};
    for (int conductor = 1; conductor <= 9; ++conductor) {
        harvest.conductors.push_back(
            ConductorTotals{conductor, conductor * 11, (int64_t(conductor) << 32) + 99});
    }
    return harvest;
}

}  // namespace tarvik::testing
