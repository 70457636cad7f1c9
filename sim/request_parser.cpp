#include "sim/request_parser.h"

#include <utility>

namespace tarvik::sim {

std::vector<Request> RequestParser::feed(ByteView bytes) {
    std::vector<Request> out;
    for (std::uint8_t b : bytes) {
        push(b, out);
    }
    return out;
}

std::size_t RequestParser::bytesNeeded() const {
    // Until the length byte is checked, a new frame may start at any later byte: the
    // shortest request is four bytes.
    if (candidate_.size() < 3) {
        return 4 - candidate_.size();
    }
    return shape_->frame_size - candidate_.size();
}

void RequestParser::reset() {
    skipped_.insert(skipped_.end(), candidate_.begin(), candidate_.end());
    candidate_.clear();
    shape_.reset();
}

Bytes RequestParser::takeSkipped() {
    return std::exchange(skipped_, {});
}

void RequestParser::push(std::uint8_t byte, std::vector<Request>& out) {
    if (candidate_.empty()) {
        if (byte == kFrameStart) {
            candidate_.push_back(byte);
        } else {
            skipped_.push_back(byte);
        }
        return;
    }
    candidate_.push_back(byte);
    const std::size_t size = candidate_.size();
    if (size == 2) {
        shape_ = requestShape(byte);
        if (!shape_) {
            resync(out);
        }
        return;
    }
    if (size == 3) {
        if (byte != shape_->length_byte) {
            resync(out);
        }
        return;
    }
    if (size < shape_->frame_size) {
        return;
    }
    if (byte != kFrameEnd) {
        resync(out);
        return;
    }
    Request request;
    request.code = candidate_[1];
    request.length = candidate_[2];
    request.payload.assign(candidate_.begin() + 3, candidate_.end() - 1);
    request.raw = std::move(candidate_);
    candidate_.clear();
    shape_.reset();
    out.push_back(std::move(request));
}

void RequestParser::resync(std::vector<Request>& out) {
    // The start byte was not a frame's: skip it and look for a frame in what followed it.
    skipped_.push_back(candidate_.front());
    Bytes rest(candidate_.begin() + 1, candidate_.end());
    candidate_.clear();
    shape_.reset();
    for (std::uint8_t b : rest) {
        push(b, out);
    }
}

}  // namespace tarvik::sim
