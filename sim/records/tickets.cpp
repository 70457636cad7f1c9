/*
 * Packs a sold ticket into a 21-byte payload with its number in the first two bytes, where the
 * numbered log looks for the key it files by.
 */
#include "sim/records/tickets.h"

namespace tarvik::sim {

TicketsRecord::TicketsRecord() : NumberedLogRecord(0xB1, "ticket", kPayloadSize) {}

void TicketsRecord::add(const SoldTicket& ticket) {
    Bytes p(kPayloadSize, 0);
    writeLe16(p, 0, ticket.number);
    writeStamp(p, 2, ticket.sold_at);
    writeLe16(p, 8, ticket.report);
    writeLe16(p, 10, ticket.article);
    writeLe16(p, 12, ticket.ordinal);
    writeLe32(p, 14, ticket.tickets_total);
    writeLe16(p, 18, ticket.discount);
    p[20] = ticket.conductor;
    put(std::move(p));
}

}  // namespace tarvik::sim
