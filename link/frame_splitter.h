#pragma once

#include <QByteArray>
#include <functional>

namespace tarvik {

// Takes every complete frame from the head of `held`, one after the other, each by its own length
// (see frameExtent), and hands it to `frame`. Bytes that cannot start a frame go to `skipped`, up
// to the next FrameStart, so the reader stays on frame boundaries. What is left in `held` is the
// head of a frame still arriving.
void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped);

}  // namespace tarvik
