// The sample contents of a device in service on a city bus line: company lines, logo, tax
// rates, conductors, articles, and a fiscal history of daily reports and sold tickets whose
// counters and amounts add up.
#pragma once

#include <cstdint>

#include "sim/encoding.h"

namespace tarvik::sim {

class ArticlesRecord;
class ClockRecord;
class CompanyLinesRecord;
class ConductorTotalsRecord;
class ConductorsRecord;
class CurrentStateRecord;
class DailyReportsRecord;
class LogoRecord;
class TaxRatesRecord;
class TicketsRecord;

// Tickets the device had sold before its first daily report in this fiscal memory; the
// running totals count on from here.
inline constexpr std::uint32_t kTicketsBeforeMemory = 48213;

void seedCompanyLines(CompanyLinesRecord& lines);
void seedLogo(LogoRecord& logo);
void seedTaxRates(TaxRatesRecord& tax);
void seedConductors(ConductorsRecord& conductors);
void seedArticles(ArticlesRecord& articles);

struct FiscalRecords {
    ArticlesRecord& articles;  // its sales counters are filled from the tickets
    DailyReportsRecord& reports;
    TicketsRecord& tickets;
    CurrentStateRecord& current;
    ConductorTotalsRecord& totals;
    ClockRecord& clock;  // gets the moment of the last ticket as its floor
};
void seedFiscalHistory(const FiscalRecords& records);

}  // namespace tarvik::sim
