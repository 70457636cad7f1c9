#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "link/rx_buffer.h"

namespace tarvik {

// Fields a write sends as a printer held them, laid over the record it builds from the window's
// fields: values a read found without a valid value (a date with day 0xFF, a password block that
// no digit text makes), which a restore gives back byte for byte. The window never sets any.
class HeldFields {
  public:
    // The field at the record offset holds `bytes`.
    void put(int offset, const QByteArray& bytes) { fields_.emplace_back(offset, bytes); }
    bool empty() const { return fields_.empty(); }
    // Lays every field over the record; bytes outside it are left out.
    void layOver(std::span<uint8_t> record) const {
        for (const auto& [offset, bytes] : fields_) {
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const qsizetype at = offset + i;
                if (at >= 0 && at < static_cast<qsizetype>(record.size())) {
                    record[static_cast<size_t>(at)] = static_cast<uint8_t>(bytes[i]);
                }
            }
        }
    }

  private:
    std::vector<std::pair<int, QByteArray>> fields_;
};

// The first `count` payload bytes of the reply in the buffer, as the printer sent them.
inline QByteArray payloadBytes(const ReceiveBuffer& rx, int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(rx.payload(i));
    }
    return bytes;
}

}  // namespace tarvik
