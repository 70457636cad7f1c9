#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "link/frame.h"

namespace tarvik {

// The receive buffer: elements 1 to 260, element i holding frame position i - 1.
// Reads outside the buffer give 0 and writes outside it are dropped, so no reply, however
// malformed, can make the program read or write past the buffer.
class ReceiveBuffer {
  public:
    static constexpr int Size = FrameCapacity;

    uint8_t operator[](int element) const {
        return element >= 1 && element <= Size ? bytes_[static_cast<size_t>(element - 1)] : 0;
    }
    void set(int element, uint8_t value) {
        if (element >= 1 && element <= Size) {
            bytes_[static_cast<size_t>(element - 1)] = value;
        }
    }
    // Payload offset k of the frame in the buffer.
    uint8_t payload(int offset) const { return (*this)[offset + 4]; }
    void clear() { bytes_.fill(0); }
    // Elements 1, 2, ... hold `frame` (as far as the buffer reaches), the others 0.
    void assign(std::span<const uint8_t> frame) {
        const size_t n = frame.size() < bytes_.size() ? frame.size() : bytes_.size();
        std::copy_n(frame.begin(), n, bytes_.begin());
        std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(n), bytes_.end(), uint8_t{0});
    }
    // Zeroes the elements from `element` on.
    void clearFrom(int element) {
        for (int i = element < 1 ? 1 : element; i <= Size; ++i) {
            bytes_[static_cast<size_t>(i - 1)] = 0;
        }
    }
    // Elements 1 to count as frame positions 0 to count - 1.
    std::span<const uint8_t> head(int count) const {
        const int n = count < 0 ? 0 : (count > Size ? Size : count);
        return {bytes_.data(), static_cast<size_t>(n)};
    }

  private:
    std::array<uint8_t, Size> bytes_{};
};

}  // namespace tarvik
