/*
 * Drives a simulated device with raw request frames and checks its replies together with the
 * service mode it ends up in. Each test builds its own device from a config, so no mode or stored
 * record passes between tests. Entering with a matching family code opens the records fully, or in
 * a restricted way while an amount is pending; leaving closes them again. Config switches decide
 * what happens to record requests outside service mode: silence, refusal or normal service. Order
 * matters within a test, since each request acts on the mode the earlier ones left behind.
 */
#include "sim/device.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

TEST(ServiceMode, EnterAndLeave) {
    struct Case {
        const char* name;
        DeviceConfig config;
        Bytes request;
        Bytes reply;
        ServiceMode mode_after;
    };
    // Starts from the defaults and changes one setting, as do the two configs below, so a failing
    // case points at that setting alone.
    DeviceConfig pending;
    pending.pending_amount = true;
    DeviceConfig other_family;
    // Two different bytes show the order on the wire: the high byte goes first, so 0x1234 is
    // answered as 12 34.
    other_family.family = 0x1234;
    DeviceConfig long_reply;
    long_reply.long_enter_reply = true;
    // The request's two data bytes are the family the tool expects. On a match the reply repeats
    // them; on a mismatch the device answers with its own family and stays Off. The family is
    // judged before the pending amount: a pending device asked for 41 54 gives the plain 00 reply,
    // not FD. In the long reply the length byte stays 02 although a third byte, 01, follows.
    const Case cases[] = {
        {"enter", {}, hex("5F 00 02 54 41 0D"), hex("5F 00 02 54 41 0D"), ServiceMode::Full},
        {"enter with an amount pending", pending, hex("5F 00 02 54 41 0D"),
         hex("5F FD 02 54 41 0D"), ServiceMode::Restricted},
        {"device of another family", other_family, hex("5F 00 02 54 41 0D"),
         hex("5F 00 02 12 34 0D"), ServiceMode::Off},
        {"tool for another family",
         {},
         hex("5F 00 02 54 42 0D"),
         hex("5F 00 02 54 41 0D"),
         ServiceMode::Off},
        {"pending amount, tool for another family", pending, hex("5F 00 02 41 54 0D"),
         hex("5F 00 02 54 41 0D"), ServiceMode::Off},
        {"long enter reply", long_reply, hex("5F 00 02 54 41 0D"), hex("5F 00 02 54 41 01 0D"),
         ServiceMode::Full},
        {"leave without having entered",
         {},
         hex("5F 10 00 0D"),
         hex("5F 10 00 0D"),
         ServiceMode::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device per case; one reused would still be in the mode the previous case
        // reached.
        auto device = makeDevice(c.config, Contents::Blank, fixedNow);
        EXPECT_EQ(ask(*device, c.request), c.reply);
        EXPECT_EQ(device->mode(), c.mode_after);
    }
}

TEST(ServiceMode, LeaveEndsServiceAndRunsTheHook) {
    auto device = deviceInService();
    // Counts the hook's runs, so a hook that runs twice on one leave fails as well as one that
    // never runs.
    int saved = 0;
    device->onLeave([&] { ++saved; });
    EXPECT_EQ(ask(*device, hex("5F 10 00 0D")), hex("5F 10 00 0D"));
    EXPECT_EQ(device->mode(), ServiceMode::Off);
    EXPECT_EQ(saved, 1);
}

TEST(ServiceMode, RecordRequestsOutsideServiceModeGetNoAnswer) {
    auto device = makeDevice({}, Contents::Sample, fixedNow);
    for (const char* request :
         {"5F 30 01 01 0D", "5F 60 00 0D", "5F 70 00 00 0D", "5F C1 00 0D", "5F E0 00 0D"}) {
        SCOPED_TRACE(request);
        EXPECT_TRUE(device->handle(parse(hex(request))).empty());
        // No answer goes out, but the device still leaves a note, the only trace of the ignored
        // request.
        EXPECT_FALSE(device->lastNote().empty());
    }
    // After leaving, the same holds again.
    ask(*device, hex("5F 00 02 54 41 0D"));
    // Index 0 is the 5F start byte and index 1 the code. A served read carries its request's code,
    // here 30.
    EXPECT_EQ(ask(*device, hex("5F 30 01 01 0D"))[1], 0x30);
    ask(*device, hex("5F 10 00 0D"));
    EXPECT_TRUE(device->handle(parse(hex("5F 30 01 01 0D"))).empty());
}

// A printer that refuses record requests outside service mode: every one is refused with
// 0xF5, while entering and leaving service mode are answered as usual.
TEST(ServiceMode, RefusesRecordRequestsOutsideServiceModeWhenAsked) {
    DeviceConfig config;
    config.outside_service_mode = OutsideServiceMode::Refuse;
    auto device = makeDevice(config, Contents::Sample, fixedNow);
    const Bytes refused[] = {hex("5F 30 01 01 0D"),
                             frame(0x35, concat({{1}, Bytes(38, 0)})),
                             hex("5F 60 00 0D"),
                             hex("5F 70 00 00 0D"),
                             frame(0x85, concat({le16(1), Bytes(38, 0)})),
                             hex("5F 50 01 33 0D"),
                             hex("5F C1 00 0D"),
                             hex("5F E0 00 0D")};
    for (const Bytes& request : refused) {
        SCOPED_TRACE(toHex(request));
        EXPECT_EQ(ask(*device, request), kTryAgain);
        EXPECT_EQ(device->lastNote(), "refused: not in service mode");
    }
    EXPECT_EQ(ask(*device, hex("5F 10 00 0D")), hex("5F 10 00 0D"));
    EXPECT_EQ(ask(*device, hex("5F 00 02 54 41 0D")), hex("5F 00 02 54 41 0D"));
    EXPECT_EQ(ask(*device, hex("5F 30 01 01 0D"))[1], 0x30);
    // Nothing refused was stored: line 1 and the flag read as they were.
    const auto sample = deviceInService();
    EXPECT_EQ(ask(*device, hex("5F 30 01 01 0D")), ask(*sample, hex("5F 30 01 01 0D")));
    EXPECT_EQ(ask(*device, hex("5F 55 00 0D")), hex("5F 55 01 CC 0D"));
    // Serving outside service mode wins over refusing.
    config.serve_outside_service_mode = true;
    EXPECT_EQ(ask(*makeDevice(config, Contents::Sample, fixedNow), hex("5F 55 00 0D")),
              hex("5F 55 01 CC 0D"));
}

TEST(ServiceMode, ServesOutsideServiceModeWhenAsked) {
    DeviceConfig config;
    config.serve_outside_service_mode = true;
    auto device = makeDevice(config, Contents::Sample, fixedNow);
    EXPECT_EQ(ask(*device, hex("5F 55 00 0D")), hex("5F 55 01 CC 0D"));
}

TEST(ServiceMode, RestrictedModeRefusesFiscalWritesOnly) {
    DeviceConfig config;
    config.pending_amount = true;
    auto device = makeDevice(config, Contents::Sample, fixedNow);
    // Entering and the refused writes below share one reply, so the mode must be checked
    // separately.
    EXPECT_EQ(ask(*device, hex("5F 00 02 54 41 0D")), kPending);
    ASSERT_EQ(device->mode(), ServiceMode::Restricted);

    const Bytes company_write = frame(0x35, concat({{1}, Bytes(38, 0)}));
    const Bytes tax_write = concat({hex("5F 75 2D"), Bytes(46, 0), hex("0D")});
    const Bytes article_write = frame(0x85, concat({le16(1), Bytes(38, 0)}));
    for (const Bytes& refused : {company_write, tax_write, article_write}) {
        SCOPED_TRACE(toHex(refused));
        EXPECT_EQ(ask(*device, refused), kPending);
    }
    // Reads answer as usual, and so do the writes the restricted mode leaves open.
    struct Allowed {
        Bytes request;
        // Only the code is compared, as the data depends on the record; a refusal would show a
        // different code.
        std::uint8_t reply_code;
    };
    const Allowed allowed[] = {
        {hex("5F 30 01 01 0D"), 0x30},
        {hex("5F 80 02 01 00 0D"), 0x80},
        {hex("5F 60 00 0D"), 0x60},
        {hex("5F 65 07 00 00 0C 00 16 0C 1A 0D"), 0x65},
        {frame(0x95, concat({{1}, Bytes(38, 0)})), 0x95},
        {hex("5F 50 01 33 0D"), 0x50},
        {hex("5F C1 00 0D"), 0xC1},
    };
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(toHex(a.request));
        EXPECT_EQ(ask(*device, a.request)[1], a.reply_code);
    }
}

TEST(ServiceMode, RefusalsCarryTheDevicesFamilyCode) {
    DeviceConfig config;
    config.family = 0xBEEF;
    // Lets the write reach the record without entering first.
    config.serve_outside_service_mode = true;
    auto serving = makeDevice(config, Contents::Blank, fixedNow);
    // Company line 21 does not exist: the record refuses the write.
    EXPECT_EQ(ask(*serving, frame(0x35, concat({{21}, Bytes(38, 0)}))), hex("5F F5 02 BE EF 0D"));
}

}  // namespace
}  // namespace tarvik::sim::test
