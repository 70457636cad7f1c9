// The device's records in a text file, one entry a line: "key [index] hex-bytes". Each
// record writes and reads its own entries, under its key or "key.something"; lines starting
// with '#' are comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/bytes.h"
#include "sim/device.h"

namespace tarvik::sim {

struct StateEntry {
    std::string key;
    std::optional<unsigned> index;
    Bytes data;
};

class StateWriter {
  public:
    void put(std::string_view key, ByteView data);
    void put(std::string_view key, unsigned index, ByteView data);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

std::optional<StateEntry> parseStateLine(std::string_view line);

std::string stateText(const Device& device);
// Hands every entry to the record whose key it names. Returns an error text, empty on success.
std::string applyStateText(Device& device, std::string_view text);

bool saveState(const Device& device, const std::string& path, std::string& error);
bool loadState(Device& device, const std::string& path, std::string& error);

}  // namespace tarvik::sim
