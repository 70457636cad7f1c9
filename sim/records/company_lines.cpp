/*
 * Stores the lines as fixed-size byte records in the layout that requests and replies use, found
 * by number - 1. setLine builds such a record from its parts, while handle copies whole records in
 * and out without interpreting text or flags. save and load move the same bytes to and from the
 * state file.
 */
#include "sim/records/company_lines.h"

#include <algorithm>

#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kRead = 0x30;
constexpr std::uint8_t kWrite = 0x35;

}  // namespace

// Gives each line its full length at once, because setLine writes by index and never grows a
// record.
CompanyLinesRecord::CompanyLinesRecord() {
    lines_.fill(Bytes(kLineSize, 0));
}

void CompanyLinesRecord::setLine(unsigned number, ByteView text, bool centred, bool bold,
                                 bool footer) {
    Bytes& line = lines_.at(number - 1);
    std::fill(line.begin(), line.end(), 0);
    // The last text byte stays zero: a line holds at most 32 characters.
    std::copy_n(text.begin(), std::min(text.size(), kTextSize - 1), line.begin());
    // The flags take bytes 33, 34 and 35; the two spare bytes behind them stay zero from the fill
    // above.
    line[kTextSize] = centred ? 1 : 0;
    line[kTextSize + 1] = bold ? 1 : 0;
    line[kTextSize + 2] = footer ? 1 : 0;
}

bool CompanyLinesRecord::answers(std::uint8_t code) const {
    return code == kRead || code == kWrite;
}

bool CompanyLinesRecord::blockedWhilePending(std::uint8_t code) const {
    return code == kWrite;
}

Reply CompanyLinesRecord::handle(const Request& request) {
    const unsigned number = request.payload[0];
    const bool known = number >= 1 && number <= kLines;
    if (request.code == kRead) {
        // A line number the device does not have reads as an empty line.
        Bytes payload{static_cast<std::uint8_t>(number)};
        const Bytes empty(kLineSize, 0);
        const Bytes& line = known ? lines_[number - 1] : empty;
        payload.insert(payload.end(), line.begin(), line.end());
        return Reply::frame(makeFrame(kRead, payload));
    }
    if (!known) {
        return Reply::tryAgain();
    }
    // The new record is as long as the payload after its number, so the request shape must give
    // kLineSize bytes for load to accept the saved line later.
    lines_[number - 1].assign(request.payload.begin() + 1, request.payload.end());
    const std::uint8_t ack[] = {static_cast<std::uint8_t>(number)};
    return Reply::frame(makeFrame(kWrite, ack));
}

void CompanyLinesRecord::save(StateWriter& out) const {
    for (unsigned n = 1; n <= kLines; ++n) {
        out.put(key(), n, lines_[n - 1]);
    }
}

bool CompanyLinesRecord::load(const StateEntry& entry) {
    // An entry without an index is refused before the index is read, and a refused entry leaves
    // the lines as they were.
    if (entry.key != key() || !entry.index || *entry.index < 1 || *entry.index > kLines ||
        entry.data.size() != kLineSize) {
        return false;
    }
    lines_[*entry.index - 1] = entry.data;
    return true;
}

}  // namespace tarvik::sim
