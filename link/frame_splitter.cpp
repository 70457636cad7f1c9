/*
 * Cuts a growing run of received bytes into frames, copies of the request's own echo, and stray
 * bytes. At each position holding FrameStart the echo is tried first, because an echo is also a
 * well-formed frame and would otherwise be handed on as a reply. The loop ends when the bytes run
 * out or when the head of an echo or frame needs more of them.
 */
#include "link/frame_splitter.h"

#include <algorithm>
#include <span>

#include "link/frame.h"
#include "link/reply_recognition.h"

namespace tarvik {

namespace {

enum class EchoFit { No, Whole, Head };

// A reply never shares its first three bytes with its request (code and length byte differ), so
// three equal bytes are enough to wait for the rest of an echo.
EchoFit echoAt(std::span<const uint8_t> rest, std::span<const uint8_t> echo) {
    const size_t n = std::min(rest.size(), echo.size());
    // The empty default echo fails the size test, which switches echo handling off.
    if (echo.size() < 4 || n < 3 || !std::equal(echo.begin(), echo.begin() + n, rest.begin())) {
        return EchoFit::No;
    }
    return n == echo.size() ? EchoFit::Whole : EchoFit::Head;
}

}  // namespace

void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped,
                 std::span<const uint8_t> echo) {
    // Consumed bytes are only counted here and removed after the loop, so the callbacks must leave
    // `held` alone.
    qsizetype pos = 0;
    while (pos < held.size()) {
        const auto* data = reinterpret_cast<const uint8_t*>(held.constData()) + pos;
        const std::span<const uint8_t> rest(data, static_cast<size_t>(held.size() - pos));
        qsizetype skip = 0;
        if (rest[0] == FrameStart) {
            const EchoFit fit = echoAt(rest, echo);
            if (fit == EchoFit::Head) {
                break;
            }
            if (fit == EchoFit::Whole) {
                const auto length = static_cast<qsizetype>(echo.size());
                skipped(held.mid(pos, length));
                pos += length;
                continue;
            }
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
            // Steps over the failed FrameStart; otherwise the search would find it again at `pos`
            // and the loop would never advance.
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
