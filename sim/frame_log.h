// A log of every frame in and out, in hex with wall-clock timestamps, plus notes on what the
// device and the fault injection did with them.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "sim/bytes.h"

namespace tarvik::sim {

class FrameLog {
  public:
    FrameLog() = default;  // logs nothing
    explicit FrameLog(std::ostream& out);
    // "-" logs to stderr. Returns false when the file cannot be opened.
    bool open(const std::string& path);

    void received(ByteView frame);
    void sent(ByteView frame, std::string_view label = {});
    void skipped(ByteView garbage);
    void note(std::string_view text);

  private:
    void line(std::string_view tag, std::string_view text);

    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_ = nullptr;
};

}  // namespace tarvik::sim
