/*
 * Keeps device time as an offset from the host's local time, so the clock runs on without a
 * counter of its own. A read adds the offset and breaks the sum into calendar fields; a set checks
 * the wanted moment against the calendar and the floor, then stores a new offset. Both directions
 * count in the zoneless seconds of civilSeconds, which makes the times comparable. save and load
 * keep the offset and the floor.
 */
#include "sim/records/clock.h"

#include <ctime>

#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kRead = 0x60;
constexpr std::uint8_t kSet = 0x65;

// Counts days since 1970-01-01 and adds the time of day, with no zone applied: 2 January 1970,
// 01:00:00 gives 86400 + 3600 = 90000.
std::int64_t civilSeconds(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{month} /
                        std::chrono::day{day}};
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 +
           minute * 60 + second;
}

}  // namespace

ClockRecord::ClockRecord(WallClock host_clock) : host_clock_(std::move(host_clock)) {}

bool ClockRecord::answers(std::uint8_t code) const {
    return code == kRead || code == kSet;
}

std::int64_t ClockRecord::hostLocalSeconds() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(host_clock_());
    std::tm tm{};
    // The host's zone is applied here, so device time also follows its summer-time shifts. tm
    // counts years from 1900 and months from 0, hence the corrections below.
    localtime_r(&now, &tm);
    return civilSeconds(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                        static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                        static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
}

Reply ClockRecord::handle(const Request& request) {
    using namespace std::chrono;
    if (request.code == kRead) {
        const std::int64_t device_now = hostLocalSeconds() + offset_.count();
        // Division rounds toward zero, so negative times are shifted first to round down. For -1
        // this gives day -1 and second 86399 instead of day 0 and a negative second.
        const std::int64_t day_count =
            device_now >= 0 ? device_now / 86400 : (device_now - 86399) / 86400;
        const std::int64_t second_of_day = device_now - day_count * 86400;
        const sys_days days{std::chrono::days{day_count}};
        const year_month_day date{days};
        const weekday wd{days};
        const unsigned year = static_cast<unsigned>(static_cast<int>(date.year()) - 2000);
        // The time fields leave in BCD, seconds first, while the floor's bytes go out just as they
        // are stored.
        const Bytes payload{
            toBcd(static_cast<unsigned>(second_of_day % 60)),
            toBcd(static_cast<unsigned>(second_of_day / 60 % 60)),
            toBcd(static_cast<unsigned>(second_of_day / 3600)),
            toBcd(wd.iso_encoding()),  // day of the week, Monday = 1
            toBcd(static_cast<unsigned>(date.day())),
            toBcd(static_cast<unsigned>(date.month())),
            toBcd(year % 100),
            floor_.day,
            floor_.month,
            floor_.year,
            floor_.hour,
            floor_.minute,
        };
        return Reply::frame(makeFrame(kRead, payload));
    }
    const ByteView p = request.payload;
    // A set request carries plain binary numbers, not BCD. Byte 3, where the read reply has the
    // weekday, is ignored.
    const unsigned second = p[0], minute = p[1], hour = p[2], day = p[4], month = p[5];
    const unsigned year = 2000u + p[6];
    // This check must come before civilSeconds, which would roll an impossible day over: 30
    // February 2023 would become 2 March.
    if (second > 59 || minute > 59 || hour > 23 || day < 1 || day > daysInMonth(year, month)) {
        return Reply::tryAgain();
    }
    const std::int64_t wanted =
        civilSeconds(static_cast<int>(year), month, day, hour, minute, second);
    const std::int64_t floor =
        civilSeconds(2000 + floor_.year, floor_.month, floor_.day, floor_.hour, floor_.minute, 0);
    // A floor without a real month does not limit the clock. The floor has no seconds, so with one
    // at 12:30 a wish for 12:30:00 is refused and 12:30:01 passes.
    if (floor_.month >= 1 && floor_.month <= 12 && wanted <= floor) {
        // A fiscal device never lets its clock go back behind its last record.
        return Reply::tryAgain();
    }
    // With the host at 10:00:00 and 09:58:30 wanted, the offset becomes -90, and later reads add
    // it to the running host time.
    offset_ = seconds{wanted - hostLocalSeconds()};
    return Reply::frame(makeFrame(kSet, {}));
}

void ClockRecord::save(StateWriter& out) const {
    Bytes offset(8, 0);
    // The unsigned cast keeps the bit pattern of a negative offset: -90 is saved as A6 followed by
    // seven FF bytes, and load turns it back into -90.
    const auto value = static_cast<std::uint64_t>(offset_.count());
    for (std::size_t i = 0; i < 8; ++i) {
        offset[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    out.put("clock.offset", offset);
    Bytes floor(kStampSize, 0);
    writeStamp(floor, 0, floor_);
    out.put("clock.floor", floor);
}

// Offset and floor arrive as separate entries in either order, and each changes only its own
// field.
bool ClockRecord::load(const StateEntry& entry) {
    if (entry.key == "clock.offset" && entry.data.size() == 8) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            value |= static_cast<std::uint64_t>(entry.data[i]) << (8 * i);
        }
        offset_ = std::chrono::seconds{static_cast<std::int64_t>(value)};
        return true;
    }
    if (entry.key == "clock.floor" && entry.data.size() == kStampSize) {
        floor_ = readStamp(entry.data, 0);
        return true;
    }
    return false;
}

}  // namespace tarvik::sim
