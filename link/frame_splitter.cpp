#include "link/frame_splitter.h"

#include <span>

#include "link/frame.h"
#include "link/reply_recognition.h"

namespace tarvik {

void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped) {
    qsizetype pos = 0;
    while (pos < held.size()) {
        const auto* data = reinterpret_cast<const uint8_t*>(held.constData()) + pos;
        const std::span<const uint8_t> rest(data, static_cast<size_t>(held.size() - pos));
        qsizetype skip = 0;
        if (rest[0] == FrameStart) {
            const FrameExtent extent = frameExtent(rest);
            if (extent.state == FrameState::Incomplete) {
                break;
            }
            if (extent.state == FrameState::Complete) {
                const auto length = static_cast<qsizetype>(extent.length);
                const QByteArray complete = held.mid(pos, length);
                pos += length;
                frame(complete);
                continue;
            }
            skip = 1;
        }
        const qsizetype next = held.indexOf(static_cast<char>(FrameStart), pos + skip);
        const qsizetype end = next < 0 ? held.size() : next;
        skipped(held.mid(pos, end - pos));
        pos = end;
    }
    held.remove(0, pos);
}

}  // namespace tarvik
