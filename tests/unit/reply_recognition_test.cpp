/*
 * Feeds byte strings to recogniseReply and checks which reply code it names, or that it names
 * none. Two small helpers prepare the input: one wraps a byte array as the span the function
 * takes, the other builds a frame around a length byte and filler. The first test puts a list of
 * codes through complete, overlong and cut-off frames, and the second runs a table of hand-written
 * frames with their expected results.
 */
#include "link/reply_recognition.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "link/frame.h"

namespace tarvik {
namespace {

std::optional<uint8_t> recognise(const QByteArray& bytes) {
    return recogniseReply(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

// The frame is 4 + payloadLength + extra bytes long. A non-zero extra adds filler that the length
// byte does not count, so counted(0x30, 5) is a consistent 9 bytes and counted(0x30, 5, 1) is 10
// bytes that still claim 5.
QByteArray counted(uint8_t code, int payloadLength, int extra = 0) {
    QByteArray f;
    f.append(char(FrameStart));
    f.append(char(code));
    f.append(char(payloadLength));
    f.append(QByteArray(payloadLength + extra, '\x11'));
    f.append(char(FrameEnd));
    return f;
}

struct Case {
    const char* what;
    QByteArray bytes;
    std::optional<uint8_t> expected;
};

TEST(ReplyRecognition, EveryCodeOfTheCommandTable) {
    const uint8_t countedCodes[] = {0x96, 0x91, 0xC1, 0xB1, 0xA1, 0x30, 0x35, 0x50, 0x65, 0x60,
                                    0x80, 0x81, 0x85, 0x70, 0x75, 0x90, 0x95, 0xD0, 0xD7, 0xDF};
    for (const uint8_t code : countedCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(recognise(counted(code, 5)), code);
        EXPECT_EQ(recognise(counted(code, 5, 1)), std::nullopt) << "one byte too many";
        EXPECT_EQ(recognise(counted(code, 5).chopped(1)), std::nullopt) << "incomplete";
    }
    // For these codes the length byte alone does not give the size: 255 would mean 4 + 255 = 259
    // bytes, but the reply is accepted at 260.
    for (const uint8_t code : {0xE0, 0xE9, 0xEF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(recognise(counted(code, 255, 1)), code) << "260 bytes";
        EXPECT_EQ(recognise(counted(code, 255)), std::nullopt) << "259 bytes refused";
    }
}

TEST(ReplyRecognition, EdgeCases) {
    const uint8_t h = familyHigh();
    const uint8_t l = familyLow();
    auto bytes = [](std::initializer_list<uint8_t> list) {
        QByteArray b;
        for (auto v : list)
            b.append(char(v));
        return b;
    };
    // No value means either a wrong frame or one still arriving. In the case with 0x0D in the
    // payload the length is 4, so the end is looked for at index 3 + 4 = 7 and the earlier 0x0D
    // bytes do not count.
    const std::vector<Case> cases{
        {"company line reply", QByteArray::fromHex("5f3001050d"), 0x30},
        {"first piece of a split reply", QByteArray::fromHex("5f30"), std::nullopt},
        {"enter reply, 6 bytes", bytes({0x5F, 0x00, 0x02, h, l, 0x0D}), 0x00},
        {"enter reply, 7 bytes", bytes({0x5F, 0x00, 0x02, h, l, 0x33, 0x0D}), 0x00},
        {"enter reply, 8 bytes", bytes({0x5F, 0x00, 0x02, h, l, 1, 2, 0x0D}), std::nullopt},
        {"leave reply", QByteArray::fromHex("5f10000d"), 0x10},
        {"leave reply with more behind", QByteArray::fromHex("5f10000d5f3001"), 0x10},
        {"leave pattern not yet complete", QByteArray::fromHex("5f1000"), std::nullopt},
        {"logo flag", QByteArray::fromHex("5f5501cc0d"), 0x55},
        {"refusal F5", bytes({0x5F, 0xF5, 0x02, h, l, 0x0D}), 0xF5},
        {"refusal FD", bytes({0x5F, 0xFD, 0x02, h, 0x00, 0x0D}), 0xFD},
        {"refusal with wrong length", bytes({0x5F, 0xFD, 0x03, h, l, 0x0D}), std::nullopt},
        {"no frame start", QByteArray::fromHex("413001050d"), std::nullopt},
        {"unknown code", QByteArray::fromHex("5f4401050d"), std::nullopt},
        {"payload holds 0x0D and 0x5F", QByteArray::fromHex("5f60040d5f0d000d"), 0x60},
        {"counted frame not ending in 0x0D", QByteArray::fromHex("5f60010000"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recognise(c.bytes), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tarvik
