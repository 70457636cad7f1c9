#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// Takes every complete frame from the head of `held`, one after the other, each by its own length
// (see frameExtent), and hands it to `frame`. Bytes that cannot start a frame go to `skipped`, up
// to the next FrameStart, so the reader stays on frame boundaries. What is left in `held` is the
// head of a frame still arriving.
//
// Each frame or block leaves `held` before its callback runs, so a callback that throws, or that
// empties `held` (a new request goes out: nothing received before it can answer it), never leaves
// a handled frame behind to be handled again.
//
// `echo`, when given, is the request in flight: found whole at a frame boundary it goes to
// `echoed` (to `skipped` when no `echoed` is given), cut by the request's own length, which may
// differ from what its length byte says; while only its head has arrived, the reader waits for
// the rest.
void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped,
                 std::span<const uint8_t> echo = {},
                 const std::function<void(const QByteArray&)>& echoed = {});

// How many more bytes must come before splitFrames can take something from `held` (as it left
// it, with the same `echo`): what the frame at its head still lacks by its length byte (or the
// echo by the request's length); 1 when nothing is held, or when what is held can be taken now.
size_t bytesAwaited(std::span<const uint8_t> held, std::span<const uint8_t> echo = {});

}  // namespace tarvik
