/*
 * Checks how the simulator's command line turns into a SimOptions value, and how the short text
 * that picks out a request is read. The parser gives back options and an error text together,
 * where an empty error means success, so the larger tests look at the error first and then compare
 * fields. Request patterns are tested directly through parseRequestPattern and again through the
 * options that take one. The tests share no state, since each parse builds a fresh result, and
 * they can run in any order.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

namespace tarvik::sim::test {
namespace {

// Takes the arguments as a vector so that a test can pass a braced list. The list starts with the
// first option, with no program name in front. The views do not own their text; the callers pass
// string literals, which outlive the call.
ParsedOptions parse(std::vector<std::string_view> args) {
    return parseOptions(args);
}

// The defaults matter beyond this test: with no arguments no fault is switched on and the line is
// not paced, so a new option should leave its field neutral here too.
TEST(Options, Defaults) {
    const ParsedOptions p = parse({});
    // ASSERT ends the test on a parse error, so that the field checks below do not bury the
    // message under follow-up failures.
    ASSERT_EQ(p.error, "");
    const SimOptions& o = p.options;
    EXPECT_EQ(o.device.family, 0x5441);
    EXPECT_FALSE(o.device.pending_amount);
    EXPECT_FALSE(o.timing.line.paced);
    // The paced long-reply session test counts on sixteen as well: of 260 bytes, 16 * 16 = 256 are
    // out just before the end and the last 4 come at the end.
    EXPECT_EQ(o.timing.line.chunk, 16u);
    EXPECT_EQ(o.timing.think, Nanos{0});
    EXPECT_EQ(o.faults.drop_first, 0u);
    EXPECT_EQ(o.faults.split, 0u);
    EXPECT_FALSE(o.faults.junk);
    EXPECT_EQ(o.faults.pause, std::chrono::milliseconds(0));
    // Requests are counted from 1. An until of 0 sets no upper end: session tests that leave both
    // fields alone still see their faults take effect.
    EXPECT_EQ(o.faults.from, 1u);
    EXPECT_EQ(o.faults.until, 0u);
    EXPECT_FALSE(o.faults.false_frame_prices);
    EXPECT_EQ(o.faults.ack_payload, AckPayload::Regular);
    EXPECT_FALSE(o.faults.echo);
    EXPECT_TRUE(o.faults.drop_requests.empty());
    EXPECT_TRUE(o.faults.copy_replies.empty());
    EXPECT_TRUE(o.faults.pause_requests.empty());
    EXPECT_TRUE(o.faults.ask_again.empty());
    EXPECT_TRUE(o.faults.forget_writes.empty());
    EXPECT_TRUE(o.faults.lead_past_chunks.empty());
    // 0 means no restart by count; the session test for the restart by signal passes 0 for that
    // reason. The option itself refuses 0, so leaving it out is how to get this value.
    EXPECT_EQ(o.faults.restart_at, 0u);
    EXPECT_FALSE(o.faults.company_line_number_zero);
    EXPECT_EQ(o.device.outside_service_mode, OutsideServiceMode::Silent);
    EXPECT_EQ(o.clear_conductor, 1);
    // The delay and the conductor number come from separate options, so conductor 1 is in place
    // even when no delay is given.
    EXPECT_FALSE(o.totals_cleared_after_ms);
    EXPECT_FALSE(o.exit_on_stdin_eof);
}

// Everything goes into one command line, so an option that disturbs another one shows up as well.
// The values differ from the defaults, so a field that was not set fails. The fault counts also
// differ from one another (3, 7, 5, 4, 2, 6 and so on), so two counts stored in each other's
// fields fail too. Keep both properties when adding an option.
TEST(Options, EveryOptionSetsItsField) {
    using std::chrono::milliseconds;
    // Values are given both as the next argument and after an equals sign, and the two forms are
    // mixed on purpose of coverage: "--drop-every=7" must work next to "--drop-first", "3". The
    // lone "-" after --log has to be taken as a value, although it starts with a dash.
    const ParsedOptions p = parse({"--link",
                                   "/tmp/ttyTarvik",
                                   "--family",
                                   "1A2B",
                                   "--pending-amount",
                                   "--long-enter-reply",
                                   "--serve-outside-service-mode",
                                   "--drop-first",
                                   "3",
                                   "--drop-every=7",
                                   "--refuse-every",
                                   "5",
                                   "--split",
                                   "4",
                                   "--gap-ms",
                                   "9",
                                   "--junk",
                                   "--duplicate",
                                   "--duplicate-every",
                                   "2",
                                   "--stale-every",
                                   "6",
                                   "--pause-ms",
                                   "6500",
                                   "--pause-at",
                                   "12",
                                   "--pause-every=40",
                                   "--faults-from",
                                   "30",
                                   "--faults-until",
                                   "90",
                                   "--false-frame-prices",
                                   "--ack-payload",
                                   "zero",
                                   "--echo",
                                   "--drop-request",
                                   "35:3",
                                   "--drop-request=d3x2",
                                   "--copy-reply",
                                   "50",
                                   "--refuse-request",
                                   "a1:17x2",
                                   "--refuse-pending=b1",
                                   "--pause-request",
                                   "85:100x3",
                                   "--ask-again",
                                   "12x4",
                                   "--forget-write",
                                   "85:300",
                                   "--forget-write=95:3x2",
                                   "--lead-past-chunk",
                                   "5@2x1",
                                   "--lead-past-chunk=15",
                                   "--restart-at",
                                   "17",
                                   "--outside-service-mode",
                                   "refuse",
                                   "--company-line-number-zero",
                                   "--paced",
                                   "--chunk",
                                   "8",
                                   "--think-ms",
                                   "20",
                                   "--log",
                                   "-",
                                   "--state",
                                   "s.txt",
                                   "--blank",
                                   "--send-96-after-ms",
                                   "1500",
                                   "--clear-conductor",
                                   "4",
                                   "--exit-on-stdin-eof"});
    ASSERT_EQ(p.error, "");
    const SimOptions& o = p.options;
    EXPECT_EQ(o.link_path, "/tmp/ttyTarvik");
    EXPECT_EQ(o.device.family, 0x1A2B);
    EXPECT_TRUE(o.device.pending_amount);
    EXPECT_TRUE(o.device.long_enter_reply);
    EXPECT_TRUE(o.device.serve_outside_service_mode);
    EXPECT_EQ(o.faults.drop_first, 3u);
    EXPECT_EQ(o.faults.drop_every, 7u);
    EXPECT_EQ(o.faults.refuse_every, 5u);
    EXPECT_EQ(o.faults.split, 4u);
    // The gap lands in the line timing, while the split size it belongs with is a fault setting.
    EXPECT_EQ(o.timing.line.piece_gap, milliseconds(9));
    EXPECT_TRUE(o.faults.junk);
    EXPECT_TRUE(o.faults.duplicate);
    EXPECT_EQ(o.faults.duplicate_every, 2u);
    EXPECT_EQ(o.faults.stale_every, 6u);
    EXPECT_EQ(o.faults.pause, milliseconds(6500));
    EXPECT_EQ(o.faults.pause_at, 12u);
    EXPECT_EQ(o.faults.pause_every, 40u);
    EXPECT_EQ(o.faults.from, 30u);
    EXPECT_EQ(o.faults.until, 90u);
    EXPECT_TRUE(o.faults.false_frame_prices);
    EXPECT_EQ(o.faults.ack_payload, AckPayload::Zero);
    EXPECT_TRUE(o.faults.echo);
    // A repeated option adds to its list in command-line order, and the vector comparison depends
    // on that order. "35:3" gives code 0x35, number 3, once; "d3x2" gives code 0xD3 without a
    // number, twice.
    EXPECT_EQ(o.faults.drop_requests,
              (std::vector<RequestPattern>{{0x35, 3, 1}, {0xD3, std::nullopt, 2}}));
    EXPECT_EQ(o.faults.copy_replies, (std::vector<RequestPattern>{{0x50, std::nullopt, 1}}));
    EXPECT_EQ(o.faults.pause_requests, (std::vector<RequestPattern>{{0x85, 100, 3}}));
    EXPECT_EQ(o.faults.refuse_requests, (std::vector<RequestPattern>{{0xA1, 17, 2}}));
    // Kept in a list apart from refuse_requests, although both options take the same pattern text.
    EXPECT_EQ(o.faults.pending_refusals, (std::vector<RequestPattern>{{0xB1, std::nullopt, 1}}));
    // This option takes an article number without a code: "12x4" is article 12, four times, and
    // the parser fills in 0x85 itself.
    EXPECT_EQ(o.faults.ask_again, (std::vector<RequestPattern>{{0x85, 12, 4}}));
    EXPECT_EQ(o.faults.forget_writes, (std::vector<RequestPattern>{{0x85, 300, 1}, {0x95, 3, 2}}));
    // "5@2x1" is chunk 5, from "@2" the 2, from "x1" the 1. A bare "15" gets 1 and 0: a count left
    // out is 0 here, whereas a request pattern gets 1. Typing "x0" is refused, so that 0 comes
    // from leaving the count out.
    EXPECT_EQ(o.faults.lead_past_chunks, (std::vector<LeadPast>{{5, 2, 1}, {15, 1, 0}}));
    EXPECT_EQ(o.faults.restart_at, 17u);
    EXPECT_EQ(o.device.outside_service_mode, OutsideServiceMode::Refuse);
    EXPECT_TRUE(o.faults.company_line_number_zero);
    EXPECT_TRUE(o.timing.line.paced);
    EXPECT_EQ(o.timing.line.chunk, 8u);
    EXPECT_EQ(o.timing.think, milliseconds(20));
    EXPECT_EQ(o.log_path, "-");
    EXPECT_EQ(o.state_path, "s.txt");
    EXPECT_TRUE(o.blank);
    // Set by --send-96-after-ms, whose name does not resemble the field's.
    EXPECT_EQ(o.totals_cleared_after_ms, 1500u);
    EXPECT_EQ(o.clear_conductor, 4);
    EXPECT_TRUE(o.exit_on_stdin_eof);
}

// The digits are hex even without a prefix, in either case. The "0x" accepted here is refused in a
// request pattern. Neither value is the default 0x5441, so an option that was ignored would fail.
TEST(Options, FamilyTakesHexWithOrWithoutPrefix) {
    EXPECT_EQ(parse({"--family", "0x00ff"}).options.device.family, 0x00FF);
    EXPECT_EQ(parse({"--family=beef"}).options.device.family, 0xBEEF);
}

// These options take fixed words. A word outside the set, such as "one" or "serve", is a bad
// value, as BadArgumentsAreNamed checks.
TEST(Options, AckPayloadAndOutsideServiceModeTakeTheirForms) {
    EXPECT_EQ(parse({"--ack-payload", "none"}).options.faults.ack_payload, AckPayload::None);
    EXPECT_EQ(parse({"--ack-payload=zero"}).options.faults.ack_payload, AckPayload::Zero);
    EXPECT_EQ(parse({"--ack-payload", "record"}).options.faults.ack_payload, AckPayload::Record);
    EXPECT_EQ(parse({"--outside-service-mode", "silent"}).options.device.outside_service_mode,
              OutsideServiceMode::Silent);
    EXPECT_EQ(parse({"--outside-service-mode=refuse"}).options.device.outside_service_mode,
              OutsideServiceMode::Refuse);
}

// A pattern is a two-digit hex code, then optionally a colon and a decimal number, then optionally
// "x" and a decimal count. "35:20x3" therefore gives code 0x35, number 20 (not 0x20) and count 3.
// Without a count it applies once.
TEST(Options, RequestPatternNamesCodeNumberAndCount) {
    struct Case {
        const char* text;
        // Two levels of optional are in play: an empty one here means the text is refused, while
        // an empty number inside a pattern means that no record was named.
        std::optional<RequestPattern> expected;
    };
    // The range of the number depends on the code: a line number must fit one byte, so "35:256"
    // fails, while an article number has two, so "85:65536" is the first too large. "00" is a
    // valid code, so a code of 0 cannot serve as the parser's sign of failure.
    const Case cases[] = {
        {"35", RequestPattern{0x35, std::nullopt, 1}},
        {"35:1", RequestPattern{0x35, 1, 1}},
        {"35:20x3", RequestPattern{0x35, 20, 3}},
        {"95:9", RequestPattern{0x95, 9, 1}},
        {"91:4", RequestPattern{0x91, 4, 1}},
        {"85:3000", RequestPattern{0x85, 3000, 1}},
        {"81:65535", RequestPattern{0x81, 65535, 1}},
        {"A1:250", RequestPattern{0xA1, 250, 1}},
        {"b1:2500x2", RequestPattern{0xB1, 2500, 2}},
        {"d3", RequestPattern{0xD3, std::nullopt, 1}},
        {"EFx2", RequestPattern{0xEF, std::nullopt, 2}},
        {"50x5", RequestPattern{0x50, std::nullopt, 5}},
        {"00", RequestPattern{0x00, std::nullopt, 1}},
        {"", std::nullopt},
        {"5", std::nullopt},         // two hex digits
        {"0x35", std::nullopt},      // no prefix
        {"135", std::nullopt},       // one byte
        {"36", std::nullopt},        // no request has this code
        {"35:", std::nullopt},       // a number after the colon
        {"35:256", std::nullopt},    // a line number is one byte
        {"85:65536", std::nullopt},  // an article number two
        {"35:-1", std::nullopt},
        {"35:1x0", std::nullopt},  // at least once
        {"35:1x", std::nullopt},
        {"35x2x3", std::nullopt},
        {"50:1", std::nullopt},  // the flag write names no record
        {"d3:3", std::nullopt},  // a chunk is named by its code
        {"60:1", std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows share one EXPECT line, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRequestPattern(c.text), c.expected);
    }
}

// Three messages are told apart: an unknown option, a missing value and a bad value. The last
// repeats the value as typed. A switch given a value, such as "--junk=1", counts as unknown, with
// its whole text quoted.
TEST(Options, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    // "-1" after --drop-first is read as its value, hence a bad value and not a missing one.
    // "12345" is hex and needs more than two bytes. Several options refuse 0 although their field
    // holds 0 by default. Chunk 0 cannot be led past, because a logo write starts with it before
    // there is any ack; 16 is beyond the last chunk, 15. In "5x1@2" the parts are in the wrong
    // order, as "@" goes before "x".
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"--split"}, "--split needs a value"},
        {{"--split", "0"}, "bad value for --split: 0"},
        {{"--drop-first", "-1"}, "bad value for --drop-first: -1"},
        {{"--family", "12345"}, "bad value for --family: 12345"},
        {{"--family", "xyz"}, "bad value for --family: xyz"},
        {{"--think-ms", "5ms"}, "bad value for --think-ms: 5ms"},
        {{"--clear-conductor", "300"}, "bad value for --clear-conductor: 300"},
        {{"--junk=1"}, "unknown option: --junk=1"},
        {{"--faults-from", "0"}, "bad value for --faults-from: 0"},
        {{"--pause-ms", "6.5"}, "bad value for --pause-ms: 6.5"},
        {{"--ack-payload", "one"}, "bad value for --ack-payload: one"},
        {{"--drop-request", "36"}, "bad value for --drop-request: 36"},
        {{"--copy-reply", "35:1x0"}, "bad value for --copy-reply: 35:1x0"},
        {{"--pause-request", "50:1"}, "bad value for --pause-request: 50:1"},
        {{"--ask-again", "0"}, "bad value for --ask-again: 0"},
        {{"--ask-again", "3001"}, "bad value for --ask-again: 3001"},
        {{"--ask-again", "85:5"}, "bad value for --ask-again: 85:5"},
        {{"--ask-again", "5x0"}, "bad value for --ask-again: 5x0"},
        {{"--echo=1"}, "unknown option: --echo=1"},
        {{"--forget-write", "85:3001x0"}, "bad value for --forget-write: 85:3001x0"},
        {{"--forget-write", "36"}, "bad value for --forget-write: 36"},
        {{"--lead-past-chunk", "0"}, "bad value for --lead-past-chunk: 0"},
        {{"--lead-past-chunk", "16"}, "bad value for --lead-past-chunk: 16"},
        {{"--lead-past-chunk", "d5"}, "bad value for --lead-past-chunk: d5"},
        {{"--lead-past-chunk", "5x0"}, "bad value for --lead-past-chunk: 5x0"},
        {{"--lead-past-chunk", "5@0"}, "bad value for --lead-past-chunk: 5@0"},
        {{"--lead-past-chunk", "5x1@2"}, "bad value for --lead-past-chunk: 5x1@2"},
        {{"--lead-past-chunk", "@2x1"}, "bad value for --lead-past-chunk: @2x1"},
        {{"--restart-at", "0"}, "bad value for --restart-at: 0"},
        {{"--restart-at", "-2"}, "bad value for --restart-at: -2"},
        {{"--outside-service-mode", "serve"}, "bad value for --outside-service-mode: serve"},
        {{"--company-line-number-zero=1"}, "unknown option: --company-line-number-zero=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The whole message is compared, so changing its wording means changing this table. The
        // options of a failed parse are not looked at.
        EXPECT_EQ(parse(c.args).error, c.error);
    }
}

// Asking for help sets a flag and returns like any other parse; the text comes from helpText, so
// showing it is left to the caller.
TEST(Options, HelpNamesEveryOption) {
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"-h"}).options.help);
    const std::string help = helpText();
    // The list is kept by hand, so a new option has to be added here as well as to the help text.
    // SIGUSR2 is no option but the signal that restarts the device at once, and the help has to
    // mention it too.
    for (const char* option : {"--link",
                               "--paced",
                               "--chunk",
                               "--think-ms",
                               "--log",
                               "--state",
                               "--blank",
                               "--exit-on-stdin-eof",
                               "--family",
                               "--pending-amount",
                               "--long-enter-reply",
                               "--serve-outside-service-mode",
                               "--send-96-after-ms",
                               "--clear-conductor",
                               "--drop-first",
                               "--drop-every",
                               "--refuse-every",
                               "--split",
                               "--gap-ms",
                               "--junk",
                               "--duplicate",
                               "--duplicate-every",
                               "--stale-every",
                               "--pause-ms",
                               "--pause-at",
                               "--pause-every",
                               "--faults-from",
                               "--faults-until",
                               "--false-frame-prices",
                               "--ack-payload",
                               "--echo",
                               "--drop-request",
                               "--copy-reply",
                               "--refuse-request",
                               "--refuse-pending",
                               "--pause-request",
                               "--ask-again",
                               "--forget-write",
                               "--lead-past-chunk",
                               "--restart-at",
                               "--outside-service-mode",
                               "--company-line-number-zero",
                               "SIGUSR2"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace tarvik::sim::test
