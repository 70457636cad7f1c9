/*
 * Cuts a growing receive buffer into frames, echoes of sent bytes and stray bytes. splitFrames()
 * takes finished pieces off the front and hands each to its callback, leaving an unfinished frame
 * or echo in the buffer for the next call. bytesAwaited() applies the same tests in the same order
 * to say how many more bytes to wait for.
 */
#include "link/frame_splitter.h"

#include <algorithm>
#include <span>

#include "link/frame.h"
#include "link/reply_recognition.h"

namespace tarvik {

namespace {

enum class EchoFit { No, Whole, Head };

// Three equal bytes (start, code, length byte) are enough to wait for the rest of an echo.
EchoFit echoAt(std::span<const uint8_t> rest, std::span<const uint8_t> echo) {
    const size_t n = std::min(rest.size(), echo.size());
    // An echo shorter than 4 bytes, the empty one included, never matches, which turns echo
    // detection off.
    if (echo.size() < 4 || n < 3 || !std::equal(echo.begin(), echo.begin() + n, rest.begin())) {
        return EchoFit::No;
    }
    return n == echo.size() ? EchoFit::Whole : EchoFit::Head;
}

// Takes the first `length` bytes off `held` and gives them.
QByteArray takeHead(QByteArray& held, qsizetype length) {
    QByteArray head = held.left(length);
    held.remove(0, head.size());
    return head;
}

}  // namespace

size_t bytesAwaited(std::span<const uint8_t> held, std::span<const uint8_t> echo) {
    if (held.empty() || held[0] != FrameStart) {
        return 1;
    }
    if (echoAt(held, echo) == EchoFit::Head) {
        // With a 6-byte echo and 4 matching bytes held, 2 are awaited.
        return echo.size() - held.size();
    }
    const FrameExtent extent = frameExtent(held);
    return extent.state == FrameState::Incomplete ? extent.needed : 1;
}

void splitFrames(QByteArray& held, const std::function<void(const QByteArray&)>& frame,
                 const std::function<void(const QByteArray&)>& skipped,
                 std::span<const uint8_t> echo,
                 const std::function<void(const QByteArray&)>& echoed) {
    while (!held.isEmpty()) {
        // The span points into `held`, which takeHead() changes, so each pass builds it anew.
        const std::span<const uint8_t> rest(reinterpret_cast<const uint8_t*>(held.constData()),
                                            static_cast<size_t>(held.size()));
        qsizetype skip = 0;
        if (rest[0] == FrameStart) {
            // Tested before the frame, so bytes equal to the echo go to `echoed` even where they
            // would also parse as a frame.
            const EchoFit fit = echoAt(rest, echo);
            if (fit == EchoFit::Head) {
                return;
            }
            if (fit == EchoFit::Whole) {
                const QByteArray copy = takeHead(held, static_cast<qsizetype>(echo.size()));
                (echoed ? echoed : skipped)(copy);
                continue;
            }
            const FrameExtent extent = frameExtent(rest);
            if (extent.state == FrameState::Incomplete) {
                return;
            }
            if (extent.state == FrameState::Complete) {
                frame(takeHead(held, static_cast<qsizetype>(extent.length)));
                continue;
            }
            // This start byte opens no valid frame. Searching from 1 steps over it; from 0 it
            // would be found again, nothing would be taken and the loop would never end.
            skip = 1;
        }
        // Stray bytes go out in one piece up to the next start byte, or to the end if there is
        // none: with the next one at index 5, bytes 0 to 4 are skipped.
        const qsizetype next = held.indexOf(static_cast<char>(FrameStart), skip);
        skipped(takeHead(held, next < 0 ? held.size() : next));
    }
}

}  // namespace tarvik
