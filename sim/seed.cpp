/*
 * Fills the records with a fixed, invented past: printed lines, logo, tax rates, conductors,
 * articles, then closed daily reports and one open day of sales. The first functions copy tables
 * or draw dots and do not depend on each other. seedFiscalHistory works out amounts from the
 * prices in the articles record, so seedArticles has to run before it. Its chance values come from
 * one generator with a fixed seed, so the order and number of draws decide the whole history.
 */
#include "sim/seed.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <vector>

#include "sim/bytes.h"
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

namespace tarvik::sim {

namespace {

// Tax-rate indices of the letters А, Ђ and Е.
constexpr std::uint8_t kTaxA = 0;
// Under the rates set in seedTaxRates, index 0 is 0 %, index 3 is 20 % and index 4 is 10 %.
constexpr std::uint8_t kTaxDje = 3;
constexpr std::uint8_t kTaxE = 4;

// A small deterministic generator, so every run starts with the same history.
class SplitMix {
  public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The step is odd, so the state passes through all 2^64 values before it repeats; the
        // lines after it only scramble a copy.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }

  private:
    std::uint64_t state_;
};

Bytes text(std::string_view utf8) {
    return cp1251(utf8);
}

}  // namespace

void seedCompanyLines(CompanyLinesRecord& lines) {
    struct Line {
        unsigned number;
        std::string_view text;
        bool centred, bold, footer;
    };
    static constexpr Line kLines[] = {
        {1, "Gradski prevoz Tarvik d.o.o.", true, true, false},
        {2, "Bulevar oslobodjenja 112", true, false, false},
        {3, "21000 Novi Sad", true, false, false},
        {4, "PIB: 104523987 MB: 20845123", true, false, false},
        {6, "Linija 7: Centar - Liman 4", false, false, false},
        {17, "Karta vazi samo za jednu voznju.", false, false, true},  // 32 characters
        {18, "Sacuvajte kartu do kraja voznje", true, false, true},
        {19, "Hvala na poverenju!", true, true, true},
        {20, "Срећан пут!", true, false, true},
    };
    for (const Line& l : kLines) {
        lines.setLine(l.number, text(l.text), l.centred, l.bold, l.footer);
    }
}

// Dots are only set here, not cleared, so the drawing lands on top of whatever the logo holds.
void seedLogo(LogoRecord& logo) {
    // A double frame, the name in large letters and a small bus.
    auto rectangle = [&logo](unsigned left, unsigned top, unsigned right, unsigned bottom) {
        for (unsigned x = left; x <= right; ++x) {
            logo.setDot(x, top, true);
            logo.setDot(x, bottom, true);
        }
        for (unsigned y = top; y <= bottom; ++y) {
            logo.setDot(left, y, true);
            logo.setDot(right, y, true);
        }
    };
    rectangle(0, 0, 255, 127);
    rectangle(1, 1, 254, 126);
    rectangle(4, 4, 251, 123);
    using Glyph = std::array<std::uint8_t, 7>;
    // Each byte is one row of a letter, its low five bits the columns with 0x10 leftmost; 0x04 is
    // a dot in the middle column.
    static constexpr std::array<Glyph, 6> kName{{
        {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
        {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
        {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
        {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
        {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
        {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    }};
    // A letter is 5 x 5 = 25 dots wide and starts 35 after the one before, leaving 10 between. Six
    // letters cover x 28 to 227, with 28 dots free on both sides, and y 14 to 48, above the bus.
    constexpr unsigned kScale = 5;
    constexpr unsigned kLeft = 28;
    constexpr unsigned kTop = 14;
    for (unsigned g = 0; g < kName.size(); ++g) {
        for (unsigned row = 0; row < 7; ++row) {
            for (unsigned col = 0; col < 5; ++col) {
                if ((kName[g][row] & (0x10 >> col)) == 0) {
                    continue;
                }
                for (unsigned dy = 0; dy < kScale; ++dy) {
                    for (unsigned dx = 0; dx < kScale; ++dx) {
                        logo.setDot(kLeft + g * 35 + col * kScale + dx, kTop + row * kScale + dy,
                                    true);
                    }
                }
            }
        }
    }
    // The bus: body outline, a row of windows, two wheels.
    rectangle(64, 64, 192, 104);
    // Windows are 15 dots wide and start every 20, the last at 170 to 184, inside the body that
    // ends at 192.
    for (unsigned w = 0; w < 6; ++w) {
        for (unsigned y = 70; y <= 82; ++y) {
            for (unsigned x = 70 + w * 20; x <= 84 + w * 20; ++x) {
                logo.setDot(x, y, true);
            }
        }
    }
    // Both wheels sit 28 dots in from an end of the body and reach from y 102 to 118, across its
    // lower edge at 104.
    for (unsigned cx : {92u, 164u}) {
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                // Radius 8: (8, 0) gives 64 and is drawn, (6, 6) gives 72 and is not.
                if (dx * dx + dy * dy <= 64) {
                    logo.setDot(static_cast<unsigned>(static_cast<int>(cx) + dx),
                                static_cast<unsigned>(110 + dy), true);
                }
            }
        }
    }
    logo.setFlag(LogoRecord::kPrinted);
}

void seedTaxRates(TaxRatesRecord& tax) {
    // А, Г, Д, Ђ, Е, Ж, И, Ј, К; the empty ones are not in use.
    static constexpr std::array<std::uint16_t, 9> kRates{0,   0xFFFF, 0xFFFF, 2000,  1000,
                                                         850, 0xFFFF, 0xFFFF, 0xFFFF};
    // 2000 is 20.00 % and 0 is a real rate of 0 %; 0xFFFF equals kEmptyRate.
    for (unsigned i = 0; i < kRates.size(); ++i) {
        tax.setRate(i, kRates[i]);
    }
    tax.setDate(1, 1, 2026, 0, 0);
    tax.setFlags(true, false);
    tax.setText(text("PDV 2026"));
}

// Sales are drawn only for conductors 1 to 6; place 9 receives the totals of the whole period in
// seedFiscalHistory.
void seedConductors(ConductorsRecord& conductors) {
    struct Conductor {
        unsigned number;
        std::string_view name;
        std::string_view password;
    };
    static constexpr Conductor kConductors[] = {
        {1, "Marko Petrovic", "1234"},
        {2, "Jelena Nikolic", "4821"},
        {3, "Dragan Jovanovic", "73915"},
        {4, "Milica Stojanovic", "20250612"},
        {5, "Nenad Ilic", "5555"},
        {6, "Ivana Djordjevic", "9087"},
        {7, "Aleksandar Radovanovic-Milosevic", "3141"},  // 32 characters
        {8, "", "0000"},                                  // a free place
        {9, "Administrator", "98765432"},
    };
    for (const Conductor& c : kConductors) {
        conductors.set(c.number, text(c.name), c.password);
    }
}

void seedArticles(ArticlesRecord& articles) {
    struct Article {
        unsigned number;
        std::string_view name;
        std::uint8_t tax;
        std::uint32_t price;  // hundredths
    };
    // Prices are looked up by number when sales are made, so each article that salesOfDay can draw
    // needs its row here. 25050 is 250.50.
    static constexpr Article kArticles[] = {
        {1, "Karta 1 zona", kTaxE, 10000},
        {2, "Karta 2 zone", kTaxE, 14000},
        {3, "Karta 3 zone", kTaxE, 18000},
        {4, "Karta 1 zona - kupljena u vozilu", kTaxE, 15000},  // 32 characters
        {5, "Dnevna karta", kTaxE, 35000},
        {6, "Trodnevna karta", kTaxE, 80000},
        {7, "Nocna karta", kTaxE, 22000},
        {8, "Karta za prtljag", kTaxE, 6000},
        {9, "Karta za kucnog ljubimca", kTaxE, 6000},
        {10, "Doplatna karta", kTaxA, 50000},
        {11, "Aerodrom - Centar (linija 72)", kTaxE, 30000},
        {12, "Povratna karta 2 zone", kTaxE, 25050},
        {14, "Mesecna karta - radnicka, 1 zona", kTaxE, 320000},  // 32 characters
        {15, "Mesecna karta - djacka", kTaxE, 140000},
        {16, "Mesecna karta - penzionerska", kTaxE, 110000},
        {17, "Godisnja karta", kTaxDje, 2999000},
        {18, "", kTaxE, 4500},  // name cleared, price left
        {19, "Turisticka karta Petrovaradin", kTaxE, 45000},
        {20, "Karta 1 zona (SMS)", kTaxE, 9500},
        {21, "Suvenir - magnet Tarvik", kTaxDje, 20000},
        {22, "Mapa linija", kTaxDje, 15000},
        {100, "Specijalna linija - Sajam", kTaxE, 12000},
        {1500, "Karta za dogadjaj", kTaxE, 9999},
        {3000, "Servisna karta", kTaxA, 1},
    };
    for (const Article& a : kArticles) {
        articles.setArticle(a.number, text(a.name), a.tax, a.price);
    }
}

namespace {

using namespace std::chrono;

// Working days (Monday to Saturday) ending at last, oldest first.
std::vector<year_month_day> workingDays(year_month_day last, std::size_t count) {
    std::vector<year_month_day> days;
    // The walk goes backwards from last and steps over Sundays, so a last that is a Sunday ends
    // the list on the Saturday before.
    sys_days d{last};
    while (days.size() < count) {
        if (weekday{d} != Sunday) {
            days.push_back(year_month_day{d});
        }
        d -= std::chrono::days{1};
    }
    std::reverse(days.begin(), days.end());
    return days;
}

// Minute 1062 of the day gives 17:42, and the year 2026 is kept as 26. The fields are filled in
// the order minute, hour, day, month, year.
Stamp stampOf(year_month_day day, unsigned minute_of_day) {
    return Stamp{static_cast<std::uint8_t>(minute_of_day % 60),
                 static_cast<std::uint8_t>(minute_of_day / 60),
                 static_cast<std::uint8_t>(static_cast<unsigned>(day.day())),
                 static_cast<std::uint8_t>(static_cast<unsigned>(day.month())),
                 static_cast<std::uint8_t>(static_cast<int>(day.year()) - 2000)};
}

// A drawn sale before it has a ticket number or an amount.
struct Sale {
    unsigned minute_of_day;
    std::uint16_t article;
    std::uint16_t discount;
    std::uint8_t conductor;
};

// Sales of one day, in time order, between 05:30 and 21:00 (or until `until`).
std::vector<Sale> salesOfDay(SplitMix& rng, unsigned count, unsigned until = 21 * 60) {
    // Articles a conductor sells on the bus, the common ones listed more often.
    static constexpr std::uint16_t kSold[] = {1, 1, 1, 1, 1, 1, 2,  2,  2,  2,  3,  3,
                                              4, 4, 5, 7, 8, 9, 10, 11, 11, 12, 20, 20};
    static constexpr std::uint16_t kDiscounts[] = {0, 0, 0, 0, 0,    0,    0,    0,    0,    0,
                                                   0, 0, 0, 0, 2500, 2500, 5000, 5000, 5000, 10000};
    // One draw in four is article 1. Fourteen discounts in twenty are none, and one is 10000, the
    // full price, which makes a ticket that costs nothing.
    std::vector<Sale> sales;
    for (unsigned i = 0; i < count; ++i) {
        // Braces evaluate their values from left to right, so the draws come in a fixed order:
        // minute, article, discount, conductor. The minute is 330 to until - 1, thus 05:30 to
        // 20:59 by default; until has to be above 330 for the range to exist.
        sales.push_back(Sale{5 * 60 + 30 + rng.below(until - (5 * 60 + 30)),
                             kSold[rng.below(std::size(kSold))],
                             kDiscounts[rng.below(std::size(kDiscounts))],
                             static_cast<std::uint8_t>(1 + rng.below(6))});
    }
    // Tickets are numbered in list order, so sorting keeps their times in step with their numbers.
    std::sort(sales.begin(), sales.end(),
              [](const Sale& a, const Sale& b) { return a.minute_of_day < b.minute_of_day; });
    return sales;
}

std::uint32_t amountOf(std::uint32_t price, std::uint16_t discount) {
    // Adding 5000 rounds halves up: 25050 at 25 % off is 18787.5 and becomes 18788. The 64-bit
    // product has room for any 32-bit price, as long as the discount is at most 10000.
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(price) * (10000 - discount) + 5000) / 10000);
}

}  // namespace

void seedFiscalHistory(const FiscalRecords& r) {
    constexpr unsigned kReports = 250;
    constexpr unsigned kArticlesResetAfter = 200;  // counters reset at the close of this report
    // This day is a Sunday, so report 250 falls on Saturday 19 December and report 1 on Wednesday
    // 4 March 2026.
    constexpr year_month_day kLastReportDay{year{2026}, December, day{20}};
    constexpr year_month_day kToday{year{2026}, December, day{21}};
    constexpr unsigned kLastSaleToday = 17 * 60 + 42;

    SplitMix rng(0x5441);
    const std::vector<year_month_day> days = workingDays(kLastReportDay, kReports);

    // At most 250 x 20 + 24 = 5024 tickets are sold, so 16 bits suffice and the number stays clear
    // of 0xFFFF, the end mark of the log.
    std::uint16_t ticket_no = 0;
    std::uint32_t total = kTicketsBeforeMemory;
    Stamp articles_reset;
    Stamp turnover_reset;
    auto sell = [&](const Sale& s, year_month_day day, std::uint16_t report, std::uint16_t ordinal,
                    bool counted) {
        ++ticket_no;
        ++total;
        const std::uint32_t amount = amountOf(r.articles.price(s.article), s.discount);
        SoldTicket t;
        t.number = ticket_no;
        t.sold_at = stampOf(day, s.minute_of_day);
        t.report = report;
        t.article = s.article;
        t.ordinal = ordinal;
        t.tickets_total = total;
        t.discount = s.discount;
        t.conductor = s.conductor;
        // Stamps a faulty clock once wrote.
        if (ticket_no == 100) {
            t.sold_at.minute = 60;
        } else if (ticket_no == 205) {
            t.sold_at.hour = 25;
        } else if (ticket_no == 1500) {
            t.sold_at.month = 13;
        }
        r.tickets.add(t);
        // Article counters hold only what was sold since their reset, so reports 1 to 200 are left
        // out, while 201 to 250 and today go in.
        if (counted) {
            r.articles.addSale(s.article, amount);
        }
        return amount;
    };

    for (unsigned n = 1; n <= kReports; ++n) {
        const year_month_day day = days[n - 1];
        // A quiet day now and then, usually up to twenty tickets.
        const unsigned count = rng.below(20) == 0 ? 0 : 1 + rng.below(20);
        std::uint32_t amount = 0;
        std::uint16_t ordinal = 0;
        for (const Sale& s : salesOfDay(rng, count)) {
            amount +=
                sell(s, day, static_cast<std::uint16_t>(n), ++ordinal, n > kArticlesResetAfter);
        }
        // A day without sales still gets its report, with 0 tickets and the running total
        // unchanged.
        DailyReport report;
        report.number = static_cast<std::uint16_t>(n);
        // Closing falls between 21:30 and 21:54, after the last possible sale at 20:59.
        report.closed_at = stampOf(day, 21 * 60 + 30 + rng.below(25));
        report.tickets = static_cast<std::uint16_t>(count);
        report.tickets_total = total;
        report.amount = amount;
        // The reset times come from reports 200 and 250, so the stamps altered below for 37 and 88
        // do not reach them.
        if (n == kArticlesResetAfter) {
            articles_reset = report.closed_at;
        }
        if (n == kReports) {
            turnover_reset = report.closed_at;
        }
        if (n == 37) {
            report.closed_at.month = 13;
        } else if (n == 88) {
            report.closed_at.minute = 60;
        }
        r.reports.add(report);
    }

    // Today's period, still open: its amount waits for the next daily report.
    std::vector<Sale> today = salesOfDay(rng, 24, kLastSaleToday);
    // The drawn sales end at 17:41 at the latest, so moving the last one to 17:42 keeps the list
    // in order.
    today.back().minute_of_day = kLastSaleToday;
    std::array<std::uint16_t, 9> quantity{};
    std::array<std::uint32_t, 9> taken{};
    std::uint16_t ordinal = 0;
    const auto current_report = static_cast<std::uint16_t>(kReports + 1);
    for (const Sale& s : today) {
        const std::uint32_t amount = sell(s, kToday, current_report, ++ordinal, true);
        ++quantity[s.conductor - 1];
        taken[s.conductor - 1] += amount;
        ++quantity[8];  // the administrator's totals are those of the whole period
        taken[8] += amount;
    }
    // Places 7 and 8 sold nothing and get zeros.
    for (unsigned c = 1; c <= 9; ++c) {
        r.totals.set(c, quantity[c - 1], taken[c - 1]);
    }

    CurrentState state;
    state.report = current_report;
    state.period_tickets = static_cast<std::uint16_t>(today.size());
    state.tickets_total = total;
    state.last_ticket = ticket_no;
    state.articles_reset = articles_reset;
    state.turnover_reset = turnover_reset;
    r.current.set(state);

    // The floor is the minute of today's last ticket, so it agrees with the newest sale in the
    // records.
    r.clock.setFloor(stampOf(kToday, kLastSaleToday));
}

}  // namespace tarvik::sim
