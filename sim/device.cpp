#include "sim/device.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kEnter = 0x00;
constexpr std::uint8_t kLeave = 0x10;

}  // namespace

Device::Device(DeviceConfig config) : config_(config) {}

void Device::addRecord(std::unique_ptr<Record> record) {
    records_.push_back(std::move(record));
}

std::vector<std::unique_ptr<Record>> Device::copyRecords() const {
    std::vector<std::unique_ptr<Record>> copies;
    copies.reserve(records_.size());
    for (const auto& record : records_) {
        copies.push_back(record->clone());
    }
    return copies;
}

std::vector<Bytes> Device::handle(const Request& request) {
    note_.clear();
    if (request.code == kEnter) {
        return enter(request);
    }
    if (request.code == kLeave) {
        return leave();
    }
    if (mode_ == ServiceMode::Off && !config_.serve_outside_service_mode) {
        if (config_.outside_service_mode == OutsideServiceMode::Refuse) {
            note_ = "refused: not in service mode";
            return {makeRefusal(kRefuseTryAgain, config_.family)};
        }
        note_ = "ignored: not in service mode";
        return {};
    }
    for (const auto& record : records_) {
        if (!record->answers(request.code)) {
            continue;
        }
        if (mode_ == ServiceMode::Restricted && record->blockedWhilePending(request.code)) {
            note_ = "refused: an amount is pending";
            return {makeRefusal(kRefusePendingAmount, config_.family)};
        }
        Reply reply = record->handle(request);
        if (reply.kind == Reply::Kind::TryAgain) {
            note_ = "refused by the " + std::string(record->key()) + " record";
            return {makeRefusal(kRefuseTryAgain, config_.family)};
        }
        if (reply.frames.empty()) {
            note_ = "no answer from the " + std::string(record->key()) + " record";
        }
        return std::move(reply.frames);
    }
    note_ = "ignored: no record answers this code";
    return {};
}

std::vector<Bytes> Device::enter(const Request& request) {
    const std::uint16_t asked =
        static_cast<std::uint16_t>((request.payload[0] << 8) | request.payload[1]);
    if (asked == config_.family && config_.pending_amount) {
        mode_ = ServiceMode::Restricted;
        note_ = "restricted service mode: an amount is pending";
        return {makeRefusal(kRefusePendingAmount, config_.family)};
    }
    if (asked == config_.family) {
        mode_ = ServiceMode::Full;
    } else {
        // A tool for another family of devices: tell it who we are, but do not serve it.
        note_ = "family code differs: service mode not entered";
    }
    Bytes payload{static_cast<std::uint8_t>(config_.family >> 8),
                  static_cast<std::uint8_t>(config_.family & 0xFF)};
    // The length byte still says 2 while three bytes follow: family 0x5441 gives 5F 00 02 54 41 01
    // 0D.
    if (config_.long_enter_reply) {
        payload.push_back(0x01);  // model revision
        return {makeLongFrame(kEnter, payload)};
    }
    return {makeFrame(kEnter, payload)};
}

std::vector<Bytes> Device::leave() {
    mode_ = ServiceMode::Off;
    std::vector<Bytes> out{makeFrame(kLeave, {})};
    // The hook runs before the caller receives the confirmation frame, so it cannot count on that
    // frame being on the line yet. Calling an empty std::function would throw, hence the test.
    if (on_leave_) {
        on_leave_();
    }
    return out;
}

}  // namespace tarvik::sim
