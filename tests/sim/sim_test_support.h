// Helpers for talking to the simulated device in tests: frames from hex, requests through the
// device's own parser, and the tool's request layouts built by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/bytes.h"
#include "sim/device.h"
#include "sim/device_setup.h"
#include "sim/request_parser.h"

namespace tarvik::sim::test {

inline Bytes hex(std::string_view text) {
    auto bytes = fromHex(text);
    EXPECT_TRUE(bytes.has_value()) << "bad hex in test: " << text;
    return bytes.value_or(Bytes{});
}

// The request the device's parser takes from exactly these bytes.
inline Request parse(const Bytes& raw) {
    RequestParser parser;
    auto requests = parser.feed(raw);
    EXPECT_EQ(requests.size(), 1u) << "not one request: " << toHex(raw);
    return requests.empty() ? Request{} : requests.front();
}

inline Bytes frame(std::uint8_t code, const Bytes& payload) {
    Bytes f(payload.size() + 4);
    f[0] = 0x5F;
    f[1] = code;
    f[2] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), f.begin() + 3);
    f.back() = 0x0D;
    return f;
}

inline Bytes le16(unsigned v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    std::size_t size = 0;
    for (const Bytes& p : parts) {
        size += p.size();
    }
    Bytes out(size);
    auto at = out.begin();
    for (const Bytes& p : parts) {
        at = std::copy(p.begin(), p.end(), at);
    }
    return out;
}

// A fixed host clock: 2026-12-22 10:00:00 UTC.
inline std::chrono::system_clock::time_point fixedNow() {
    using namespace std::chrono;
    return sys_days{year{2026} / December / day{22}} + hours{10};
}

// A device with the given contents, already in full service mode.
inline std::unique_ptr<Device> deviceInService(Contents contents = Contents::Sample,
                                               DeviceConfig config = {}) {
    auto device = makeDevice(config, contents, fixedNow);
    device->handle(parse(hex("5F 00 02 54 41 0D")));
    EXPECT_EQ(device->mode(), ServiceMode::Full);
    return device;
}

// Sends the raw request and expects exactly one frame back.
inline Bytes ask(Device& device, const Bytes& raw) {
    auto frames = device.handle(parse(raw));
    EXPECT_EQ(frames.size(), 1u) << "for " << toHex(raw) << ": " << device.lastNote();
    return frames.empty() ? Bytes{} : frames.front();
}

inline Bytes payloadOf(const Bytes& f) {
    if (f.size() < 4) {
        return {};
    }
    return Bytes(f.begin() + 3, f.end() - 1);
}

inline const Bytes kTryAgain = {0x5F, 0xF5, 0x02, 0x54, 0x41, 0x0D};
inline const Bytes kPending = {0x5F, 0xFD, 0x02, 0x54, 0x41, 0x0D};

}  // namespace tarvik::sim::test
