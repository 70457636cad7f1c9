// The simulated printer: its service mode and the records it dispatches requests to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/bytes.h"
#include "sim/frame.h"
#include "sim/record.h"

namespace tarvik::sim {

// How record requests are met outside service mode (unless served anyway).
enum class OutsideServiceMode {
    Silent,  // no answer
    Refuse,  // the refusal 0xF5
};

struct DeviceConfig {
    std::uint16_t family = kDefaultFamilyCode;
    // An amount waits for its daily report: entering service mode is answered with the
    // refusal 0xFD and gives the restricted mode.
    bool pending_amount = false;
    // Answer the enter request with one payload byte more than the length byte says.
    bool long_enter_reply = false;
    // Answer record requests also outside service mode.
    bool serve_outside_service_mode = false;
    OutsideServiceMode outside_service_mode = OutsideServiceMode::Silent;
};

enum class ServiceMode { Off, Full, Restricted };

class Device {
  public:
    explicit Device(DeviceConfig config = {});

    void addRecord(std::unique_ptr<Record> record);

    // The frames the device sends in answer (none when it stays silent).
    std::vector<Bytes> handle(const Request& request);

    // Why the last request got no regular answer, for the log; empty otherwise.
    const std::string& lastNote() const { return note_; }

    ServiceMode mode() const { return mode_; }
    const DeviceConfig& config() const { return config_; }
    const std::vector<std::unique_ptr<Record>>& records() const { return records_; }

    template <typename T>
    T* find() const {
        for (const auto& r : records_) {
            if (auto* typed = dynamic_cast<T*>(r.get())) {
                return typed;
            }
        }
        return nullptr;
    }

    // Copies of the records as they are, for restoreRecords() to put back: a write that is
    // answered but not kept.
    std::vector<std::unique_ptr<Record>> copyRecords() const;
    void restoreRecords(std::vector<std::unique_ptr<Record>> copies) {
        records_ = std::move(copies);
    }

    // Switched off and on: out of service mode, the records kept.
    void restart() { mode_ = ServiceMode::Off; }

    // Runs after the device has confirmed leaving service mode.
    void onLeave(std::function<void()> hook) { on_leave_ = std::move(hook); }

  private:
    std::vector<Bytes> enter(const Request& request);
    std::vector<Bytes> leave();

    DeviceConfig config_;
    ServiceMode mode_ = ServiceMode::Off;
    std::vector<std::unique_ptr<Record>> records_;
    std::function<void()> on_leave_;
    std::string note_;
};

}  // namespace tarvik::sim
