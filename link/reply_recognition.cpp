/*
 * Drives two judgements from one table of routes. frameExtent finds where the frame at the head of
 * a stream ends, so that more bytes may follow it, and reaches its route through an index built at
 * compile time. recogniseReply walks the table itself and asks whether the received bytes, taken
 * as a whole, pass a route's test. The counted tests therefore fail there when bytes follow the
 * frame, while the fixed patterns tolerate them.
 */
#include "link/reply_recognition.h"

#include <array>

#include "link/frame.h"

namespace tarvik {

namespace {

// The first row that takes a code wins in RouteOfCode, so an exact code inside a family's range of
// sixteen would have to stand before the family's row. The array size must equal the number of
// rows: spare elements would be zero-filled and act as a Counted route for code 0.
constexpr std::array<ReplyRoute, 24> Routes{{
    {Code::TotalsCleared, false, ReplyTest::Counted},
    {Code::ReadConductorTotals, false, ReplyTest::Counted},
    {Code::ReadCurrentState, false, ReplyTest::Counted},
    {Code::ReadTicket, false, ReplyTest::Counted},
    {Code::ReadDailyReport, false, ReplyTest::Counted},
    {Code::EnterService, false, ReplyTest::CountedEither},
    {Code::LeaveService, false, ReplyTest::FixedPattern},
    {Code::ReadCompanyLine, false, ReplyTest::Counted},
    {Code::WriteCompanyLine, false, ReplyTest::Counted},
    {Code::ReadLogoChunk, true, ReplyTest::CountedPlusOne},
    {Code::ReadLogoFlag, false, ReplyTest::FixedPattern},
    {Code::WriteLogoFlag, false, ReplyTest::Counted},
    {Code::WriteLogoChunk, true, ReplyTest::Counted},
    {Code::WriteClock, false, ReplyTest::Counted},
    {Code::ReadClock, false, ReplyTest::Counted},
    {Code::ReadArticle, false, ReplyTest::Counted},
    {Code::ReadArticleSales, false, ReplyTest::Counted},
    {Code::WriteArticle, false, ReplyTest::Counted},
    {Code::ReadTaxRates, false, ReplyTest::Counted},
    {Code::WriteTaxRates, false, ReplyTest::Counted},
    {Code::ReadConductor, false, ReplyTest::Counted},
    {Code::WriteConductor, false, ReplyTest::Counted},
    {Code::RefusalTryAgain, false, ReplyTest::FixedPattern},
    {Code::RefusalAmountPending, false, ReplyTest::FixedPattern},
}};

// Counted test: the frame is exactly `extra` + L + 3 bytes and its last byte is FrameEnd.
bool countedWith(std::span<const uint8_t> rx, int extra) {
    if (rx.size() < 3) {
        return false;
    }
    // With L = 5 and `extra` 1 this gives 9 bytes: start, code, length byte, five payload bytes
    // and the end byte. The sum is made in size_t, so a length byte of 255 does not wrap.
    const size_t expected = static_cast<size_t>(rx[2]) + 3 + static_cast<size_t>(extra);
    return rx.size() == expected && rx.back() == FrameEnd;
}

// Fixed pattern: the length byte holds `length` and FrameEnd follows the payload; bytes
// received after the pattern do not matter.
bool fixedPattern(std::span<const uint8_t> rx, uint8_t length) {
    const size_t endPos = 3 + static_cast<size_t>(length);
    // The size is checked first, since it is what makes both indexed reads valid: for length 2,
    // endPos is 5 and at least 6 bytes are needed.
    return rx.size() > endPos && rx[2] == length && rx[endPos] == FrameEnd;
}

// Gives the payload length of the FixedPattern routes only. A new route with that test falls into
// the default of 2 unless it gets its own case.
uint8_t patternLength(uint8_t code) {
    switch (code) {
        case Code::LeaveService:
            return 0;
        case Code::ReadLogoFlag:
            return 1;
        default:
            return 2;  // the refusals carry the family code
    }
}

bool passes(const ReplyRoute& route, std::span<const uint8_t> rx) {
    switch (route.test) {
        case ReplyTest::Counted:
            return countedWith(rx, 1);
        case ReplyTest::CountedPlusOne:
            return countedWith(rx, 2);
        case ReplyTest::CountedEither:
            return countedWith(rx, 1) || countedWith(rx, 2);
        case ReplyTest::FixedPattern:
            return fixedPattern(rx, patternLength(route.code));
    }
    return false;
}

// The route of every code, looked up once when the program is built: the first route that
// takes the code, or none (-1).
constexpr std::array<int8_t, 256> RouteOfCode = [] {
    // The int8_t entries hold route numbers up to 127 and keep -1 free for "no route".
    std::array<int8_t, 256> index{};
    for (int code = 0; code < 256; ++code) {
        index[static_cast<size_t>(code)] = -1;
        for (size_t r = 0; r < Routes.size(); ++r) {
            const ReplyRoute& route = Routes[r];
            // A family compares the high four bits only: a family code of 0x50 would take 0x50 to
            // 0x5F.
            if (route.family ? (code & 0xF0) == route.code : code == route.code) {
                index[static_cast<size_t>(code)] = static_cast<int8_t>(r);
                break;
            }
        }
    }
    return index;
}();

const ReplyRoute* routeOf(uint8_t code) {
    const int8_t route = RouteOfCode[code];
    return route < 0 ? nullptr : &Routes[static_cast<size_t>(route)];
}

// A frame of `length` bytes with FrameEnd last.
FrameExtent endingAt(std::span<const uint8_t> held, size_t length) {
    // The end byte is judged only once the full length is held: with 7 bytes of a 9-byte frame the
    // answer is Incomplete with 2 needed.
    if (held.size() < length) {
        return {FrameState::Incomplete, 0, length - held.size()};
    }
    return held[length - 1] == FrameEnd ? FrameExtent{FrameState::Complete, length}
                                        : FrameExtent{FrameState::NotAFrame};
}

}  // namespace

FrameExtent frameExtent(std::span<const uint8_t> held) {
    // Code and length byte must both be there before a length can be worked out.
    if (held.size() < 3) {
        return {FrameState::Incomplete, 0, 3 - held.size()};
    }
    const ReplyRoute* route = routeOf(held[1]);
    const size_t counted = static_cast<size_t>(held[2]) + 4;
    if (route == nullptr) {
        // A code without a route is still cut by its length byte, so the frames after it stay
        // aligned; recogniseReply gives no code for it.
        return endingAt(held, counted);
    }
    switch (route->test) {
        case ReplyTest::Counted:
            return endingAt(held, counted);
        case ReplyTest::CountedPlusOne:
            return endingAt(held, counted + 1);
        case ReplyTest::CountedEither:
            // Complete as soon as the shorter form ends; with a byte more at hand, the longer
            // form wins when it ends there too.
            if (held.size() < counted) {
                return {FrameState::Incomplete, 0, counted - held.size()};
            }
            // With L = 2 the short form is 6 bytes. If a seventh is held and is FrameEnd, all 7
            // are taken, even when the sixth is FrameEnd too; otherwise a FrameEnd in sixth place
            // closes the frame and the seventh byte belongs to what follows.
            if (held.size() > counted && held[counted] == FrameEnd) {
                return {FrameState::Complete, counted + 1};
            }
            if (held[counted - 1] == FrameEnd) {
                return {FrameState::Complete, counted};
            }
            // With exactly the short form's bytes and no end byte, one more byte may still
            // complete the longer form; once that byte is held and is no FrameEnd either, both
            // forms are ruled out.
            return held.size() > counted ? FrameExtent{FrameState::NotAFrame}
                                         : FrameExtent{FrameState::Incomplete, 0, 1};
        case ReplyTest::FixedPattern: {
            const uint8_t length = patternLength(route->code);
            if (held[2] == length) {
                return endingAt(held, length + 4u);
            }
            // Not this code's shape: a frame of its own length byte, never handled.
            return endingAt(held, counted);
        }
    }
    return {FrameState::NotAFrame};
}

std::span<const ReplyRoute> replyRoutes() {
    return Routes;
}

std::optional<uint8_t> recogniseReply(std::span<const uint8_t> received) {
    if (received.size() < 2 || received[0] != FrameStart) {
        return std::nullopt;
    }
    const uint8_t code = received[1];
    for (const ReplyRoute& route : Routes) {
        const bool named = route.family ? (code & 0xF0) == route.code : code == route.code;
        // A failed test does not end the search: a later route naming the same code would still
        // get its turn, unlike in RouteOfCode.
        if (named && passes(route, received)) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
