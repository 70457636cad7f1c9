/*
 * Writes each event as one line with time, direction tag and text, and drops it while no stream is
 * set. The stream is either the log's own file or one it merely points to; a stream passed to the
 * constructor must outlive the log.
 */
#include "sim/frame_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace tarvik::sim {

namespace {

std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    // Continues at the terminator strftime left and pads to six digits, so 1500 microseconds read
    // .001500.
    std::snprintf(buf + n, sizeof buf - n, ".%06ld", static_cast<long>(micros));
    return buf;
}

}  // namespace

FrameLog::FrameLog(std::ostream& out) : out_(&out) {}

bool FrameLog::open(const std::string& path) {
    if (path == "-") {
        out_ = &std::cerr;
        return true;
    }
    // Appending keeps the lines of earlier runs.
    file_ = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
    if (!*file_) {
        file_.reset();
        return false;
    }
    out_ = file_.get();
    return true;
}

void FrameLog::received(ByteView frame) {
    line("RX", toHex(frame));
}

void FrameLog::sent(ByteView frame, std::string_view label) {
    std::string text = toHex(frame);
    // Ordinary replies stay unmarked, so that copies, stale frames and junk stand out.
    if (!label.empty() && label != "reply") {
        text += "  (";
        text += label;
        text += ")";
    }
    line("TX", text);
}

void FrameLog::skipped(ByteView garbage) {
    line("RX", toHex(garbage) + "  (skipped: no frame)");
}

void FrameLog::note(std::string_view text) {
    line("--", text);
}

void FrameLog::line(std::string_view tag, std::string_view text) {
    if (out_ == nullptr) {
        return;
    }
    *out_ << timestamp() << ' ' << tag << ' ' << text << '\n';
    // Flushed line by line, so the log is up to date even if the process is killed.
    out_->flush();
}

}  // namespace tarvik::sim
