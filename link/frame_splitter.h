#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// Takes every complete frame from the head of `held`, one after the other, each by its own length
// (see frameExtent), and hands it to `frame`. Bytes that cannot start a frame go to `skipped`, up
// to the next FrameStart, so the reader stays on frame boundaries. What is left in `held` is the
// head of a frame still arriving. `echo`, when given, is the request just sent: found whole at a
// frame boundary it is the line's echo and goes to `skipped`; while only its head has arrived,
// the reader waits for the rest.
void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped,
                 std::span<const uint8_t> echo = {});

}  // namespace tarvik
