// What the reader awaits before the bytes it holds can give a frame: the port may keep quiet
// until then.
#include "link/frame_splitter.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

std::span<const uint8_t> bytesOf(const QByteArray& bytes) {
    // The span only views the array's storage, so the QByteArray must outlive it; the cases pass
    // arrays kept in the table. An empty array gives a span of size 0.
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

TEST(FrameSplitter, BytesAwaitedByTheHeadOfTheHeldBytes) {
    // Six bytes: start, code, length 2, two payload bytes, end. The second payload byte equals the
    // end byte 0d, so the place of the end has to come from the length.
    const QByteArray request = QByteArray::fromHex("5fa102010d0d");
    struct Case {
        const char* what;
        QByteArray held;
        QByteArray echo;
        size_t awaited;
    };
    // A frame takes 4 bytes more than its length byte says: 0x28 is 40, so the frame has 44 bytes,
    // and with 6 held 38 are awaited. The least awaited is 1, even with a whole frame held.
    const std::vector<Case> cases{
        {"nothing held", {}, {}, 1},
        {"the frame start alone", QByteArray::fromHex("5f"), {}, 2},
        {"start and code", QByteArray::fromHex("5fa1"), {}, 1},
        {"a 44-byte frame's head", QByteArray::fromHex("5fa128") + QByteArray(3, '\0'), {}, 38},
        {"a frame but its end byte", QByteArray::fromHex("5f600500000000"), {}, 2},
        {"a whole frame", QByteArray::fromHex("5f6001000d"), {}, 1},
        {"bytes that start no frame", QByteArray::fromHex("4142"), {}, 1},
        {"a frame whose end byte is missing", QByteArray::fromHex("5f60010000"), {}, 1},
        {"the enter reply's shorter form without its end",
         QByteArray::fromHex("5f0002544101"),
         {},
         1},
        {"the enter reply's head", QByteArray::fromHex("5f000254"), {}, 2},
        {"a logo chunk, one byte over its length", QByteArray::fromHex("5fe0020102"), {}, 2},
        {"the head of the request's echo", request.left(4), request, 2},
        {"the echo whole", request, request, 1},
        {"a head that is not the echo", QByteArray::fromHex("5fa128"), request, 41},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytesAwaited(bytesOf(c.held), bytesOf(c.echo)), c.awaited) << c.what;
    }
}

}  // namespace
}  // namespace tarvik
