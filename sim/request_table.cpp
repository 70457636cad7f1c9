#include "sim/request_table.h"

namespace tarvik::sim {

std::optional<RequestShape> requestShape(std::uint8_t code) {
    // Logo chunk families: reads carry nothing, writes carry 256 bytes under length byte 255.
    if ((code & 0xF0) == 0xE0) {
        return RequestShape{0, 4};
    }
    if ((code & 0xF0) == 0xD0) {
        return RequestShape{255, 260};
    }
    switch (code) {
        case 0x00:  // enter service mode: family code
            return RequestShape{2, 6};
        case 0x10:  // leave service mode
        case 0x55:  // read the logo print flag
        case 0x60:  // read the clock
        case 0xC1:  // read the current daily-report state
            return RequestShape{0, 4};
        case 0x30:  // read a company line: line number
        case 0x50:  // write the logo print flag: flag byte
        case 0x90:  // read a conductor: number
        case 0x91:  // read a conductor's totals: number
            return RequestShape{1, 5};
        case 0x35:  // write a company line
        case 0x95:  // write a conductor
            return RequestShape{39, 43};
        case 0x65:  // set the clock
            return RequestShape{7, 11};
        case 0x70:  // read the tax rates: length byte 0, yet one zero byte follows
            return RequestShape{0, 5};
        case 0x75:  // write the tax rates: length byte 45 with a 46-byte record
            return RequestShape{45, 50};
        case 0x80:  // read an article: number
        case 0x81:  // read an article's sales: number
        case 0xA1:  // read a daily report: number
        case 0xB1:  // read a sold ticket: number
            return RequestShape{2, 6};
        case 0x85:  // write an article
            return RequestShape{40, 44};
        default:
            return std::nullopt;
    }
}

}  // namespace tarvik::sim
