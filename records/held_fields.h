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
    // Lays every field over the record, whose first byte is record offset `first`; bytes
    // outside it are left out.
    void layOver(std::span<uint8_t> record, int first = 0) const {
        for (const auto& [offset, bytes] : fields_) {
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const qsizetype at = offset - first + i;
                if (at >= 0 && at < static_cast<qsizetype>(record.size())) {
                    record[static_cast<size_t>(at)] = static_cast<uint8_t>(bytes[i]);
                }
            }
        }
    }
    void layOver(QByteArray& record, int first = 0) const {
        layOver(std::span(reinterpret_cast<uint8_t*>(record.data()),
                          static_cast<size_t>(record.size())),
                first);
    }

  private:
    std::vector<std::pair<int, QByteArray>> fields_;
};

// For a record of numbered entries (lines, conductors, articles, 1 to `count`): each entry's
// bytes as the last read brought it, and the fields its write lays over what it builds. Numbers
// outside 1 to `count` hold nothing and take nothing.
class HeldEntries {
  public:
    // The entries are made when the first one is set: a form that never reads the record (a
    // harvest) holds nothing.
    explicit HeldEntries(int count) : count_(count) {}

    const QByteArray& read(int number) const {
        static const QByteArray none;
        return holds(number) && made() ? read_[static_cast<size_t>(number)] : none;
    }
    void setRead(int number, QByteArray bytes) {
        if (holds(number)) {
            make();
            read_[static_cast<size_t>(number)] = std::move(bytes);
        }
    }
    const HeldFields& onWrite(int number) const {
        static const HeldFields none;
        return holds(number) && made() ? onWrite_[static_cast<size_t>(number)] : none;
    }
    void setOnWrite(int number, HeldFields fields) {
        if (holds(number)) {
            make();
            onWrite_[static_cast<size_t>(number)] = std::move(fields);
        }
    }
    // Indexed by number; entry 0 is never set. Empty while no entry is set.
    const std::vector<HeldFields>& onWriteAll() const { return onWrite_; }

  private:
    bool holds(int number) const { return number >= 1 && number <= count_; }
    bool made() const { return !read_.empty(); }
    void make() {
        if (read_.empty()) {
            read_.resize(static_cast<size_t>(count_) + 1);
            onWrite_.resize(static_cast<size_t>(count_) + 1);
        }
    }

    int count_;
    std::vector<QByteArray> read_;
    std::vector<HeldFields> onWrite_;
};

// The first `count` payload bytes of the reply in the buffer, as the printer sent them; those
// past the reply's length byte read as zero.
inline QByteArray payloadBytes(const ReceiveBuffer& rx, int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count && i < rx[3]; ++i) {
        bytes[i] = static_cast<char>(rx.payload(i));
    }
    return bytes;
}

}  // namespace tarvik
