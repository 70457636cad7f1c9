/*
 * Assembles a device from its ten records and clears one conductor's totals on a finished device.
 * The records start as local objects because the seeding functions work on them directly, and the
 * fiscal history needs six of them at once. Only afterwards does the device take ownership.
 */
#include "sim/device_setup.h"

#include "sim/records/articles.h"
#include "sim/records/clock.h"
#include "sim/records/company_lines.h"
#include "sim/records/conductor_totals.h"
#include "sim/records/conductors.h"
#include "sim/records/current_state.h"
#include "sim/records/daily_reports.h"
#include "sim/records/logo.h"
#include "sim/records/tax_rates.h"
#include "sim/records/tickets.h"
#include "sim/seed.h"

namespace tarvik::sim {

std::unique_ptr<Device> makeDevice(const DeviceConfig& config, Contents contents, WallClock clock) {
    auto company = std::make_unique<CompanyLinesRecord>();
    auto logo = std::make_unique<LogoRecord>();
    auto rtc = std::make_unique<ClockRecord>(std::move(clock));
    auto tax = std::make_unique<TaxRatesRecord>();
    auto articles = std::make_unique<ArticlesRecord>();
    auto conductors = std::make_unique<ConductorsRecord>();
    auto reports = std::make_unique<DailyReportsRecord>();
    auto tickets = std::make_unique<TicketsRecord>();
    auto current = std::make_unique<CurrentStateRecord>();
    auto totals = std::make_unique<ConductorTotalsRecord>();

    // Blank contents skip this block and leave the records as their constructors made them.
    if (contents == Contents::Sample) {
        seedCompanyLines(*company);
        seedLogo(*logo);
        seedTaxRates(*tax);
        seedConductors(*conductors);
        seedArticles(*articles);
        // The history is seeded last, when the articles it is given are already filled in.
        seedFiscalHistory({*articles, *reports, *tickets, *current, *totals, *rtc});
    }

    // From here on each local pointer is null once moved, so seeding has to be finished. The order
    // of these calls is also the order in which the device offers a request to its records.
    auto device = std::make_unique<Device>(config);
    device->addRecord(std::move(company));
    device->addRecord(std::move(logo));
    device->addRecord(std::move(rtc));
    device->addRecord(std::move(tax));
    device->addRecord(std::move(articles));
    device->addRecord(std::move(conductors));
    device->addRecord(std::move(reports));
    device->addRecord(std::move(tickets));
    device->addRecord(std::move(current));
    device->addRecord(std::move(totals));
    return device;
}

std::vector<Bytes> clearConductorTotals(Device& device, std::uint8_t conductor) {
    if (auto* totals = device.find<ConductorTotalsRecord>()) {
        return {totals->clear(conductor)};
    }
    // A device without a totals record still reports the clearing: conductor 7 gives 5F 96 01 07
    // 0D.
    const std::uint8_t payload[] = {conductor};
    return {makeFrame(kTotalsCleared, payload)};
}

}  // namespace tarvik::sim
