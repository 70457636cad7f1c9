// A chosen request, named on the command line by its code and the record number it carries,
// and how many of its arrivals a fault applies to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/frame.h"

namespace tarvik::sim {

// The record number a request names: a line (30, 35), a conductor (90, 91, 95), an article
// (80, 81, 85, little-endian), a daily report (A1) or a ticket (B1, little-endian). Other
// requests name none (a logo chunk is named by the code itself).
std::optional<unsigned> requestNumber(const Request& request);

struct RequestPattern {
    std::uint8_t code = 0;
    std::optional<unsigned> number;  // any number when empty
    unsigned times = 1;

    bool matches(const Request& request) const;
    bool operator==(const RequestPattern&) const = default;
};

// "CODE[:NUMBER][xK]": two hex digits of a request code, the decimal record number for the
// codes that carry one, and a count of at least 1. nullopt for anything else.
std::optional<RequestPattern> parseRequestPattern(std::string_view text);
// "NUMBER[xK]": a decimal number and the count (1 when not given); nullopt when malformed.
std::optional<std::pair<unsigned, unsigned>> parseCounted(std::string_view text);

// Patterns with how often each has matched so far.
class ChosenRequests {
  public:
    explicit ChosenRequests(std::vector<RequestPattern> patterns = {});

    // Counts the request against every pattern it matches; true when it is within the first
    // `times` matches of one of them.
    bool take(const Request& request);
    // Whether take() would say true for the request, without counting it.
    bool due(const Request& request) const;

  private:
    std::vector<RequestPattern> patterns_;
    std::vector<unsigned> matched_;
};

}  // namespace tarvik::sim
