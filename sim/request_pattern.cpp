/*
 * Turns command-line text such as "B1:300x2" into a pattern and counts arriving requests against
 * it. Parsing peels the text from the right: the count, then the number, until two hex digits
 * remain. One classification of codes decides both which numbers a pattern may hold and how they
 * are read from a payload, so the two stay comparable.
 */
#include "sim/request_pattern.h"

#include <charconv>

#include "sim/bytes.h"
#include "sim/request_table.h"

namespace tarvik::sim {

namespace {

enum class NumberField { None, Byte, Le16 };

NumberField numberField(std::uint8_t code) {
    switch (code) {
        case 0x30:
        case 0x35:
        case 0x90:
        case 0x91:
        case 0x95:
            return NumberField::Byte;
        case 0x80:
        case 0x81:
        case 0x85:
        case 0xA1:
        case 0xB1:
            return NumberField::Le16;
        default:
            return NumberField::None;
    }
}

// from_chars stops at the first character that is no digit and still reports success, so the end
// check is what refuses "12a". A value too large for unsigned fails through ec.
bool parseUnsigned(std::string_view text, unsigned& out, int base = 10) {
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Takes a trailing "xK" off the text; false when K is malformed or 0.
bool takeTimes(std::string_view& text, unsigned& times) {
    times = 1;
    // The first 'x' splits the text, so "5x2x3" leaves "2x3" as the count and is refused, as is a
    // bare "5x".
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return true;
    }
    const bool ok = parseUnsigned(text.substr(x + 1), times) && times > 0;
    text = text.substr(0, x);
    return ok;
}

}  // namespace

std::optional<unsigned> requestNumber(const Request& request) {
    switch (numberField(request.code)) {
        case NumberField::Byte:
            if (!request.payload.empty()) {
                return request.payload[0];
            }
            break;
        case NumberField::Le16:
            if (request.payload.size() >= 2) {
                return readLe16(request.payload, 0);
            }
            break;
        case NumberField::None:
            break;
    }
    return std::nullopt;
}

bool RequestPattern::matches(const Request& request) const {
    // A request without a number compares as nullopt, which never equals a set number.
    return request.code == code && (!number || requestNumber(request) == number);
}

std::optional<RequestPattern> parseRequestPattern(std::string_view text) {
    RequestPattern pattern;
    if (!takeTimes(text, pattern.times)) {
        return std::nullopt;
    }
    std::optional<std::string_view> number;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        number = text.substr(colon + 1);
        text = text.substr(0, colon);
    }
    unsigned code = 0;
    // Two hex digits keep the value within 0xFF, so neither conversion to a byte loses anything.
    if (text.size() != 2 || !parseUnsigned(text, code, 16) || !requestShape(code)) {
        return std::nullopt;
    }
    pattern.code = static_cast<std::uint8_t>(code);
    if (number) {
        const NumberField field = numberField(pattern.code);
        unsigned value = 0;
        // The limit follows the field's width: "30:256" is refused, "80:256" is accepted.
        const unsigned largest = field == NumberField::Byte ? 0xFF : 0xFFFF;
        if (field == NumberField::None || !parseUnsigned(*number, value) || value > largest) {
            return std::nullopt;
        }
        pattern.number = value;
    }
    return pattern;
}

std::optional<std::pair<unsigned, unsigned>> parseCounted(std::string_view text) {
    unsigned times = 1;
    unsigned number = 0;
    if (!takeTimes(text, times) || !parseUnsigned(text, number)) {
        return std::nullopt;
    }
    return std::pair{number, times};
}

// matched_ takes its size from patterns_, which must stay declared before it.
ChosenRequests::ChosenRequests(std::vector<RequestPattern> patterns)
    : patterns_(std::move(patterns)), matched_(patterns_.size(), 0) {}

bool ChosenRequests::take(const Request& request) {
    bool applies = false;
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (patterns_[i].matches(request) && matched_[i] < patterns_[i].times) {
            ++matched_[i];
            applies = true;
        }
    }
    return applies;
}

bool ChosenRequests::due(const Request& request) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        // Must stay the same test as in take(), or the two answers drift apart.
        if (patterns_[i].matches(request) && matched_[i] < patterns_[i].times) {
            return true;
        }
    }
    return false;
}

}  // namespace tarvik::sim
