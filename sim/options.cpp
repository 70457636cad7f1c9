/*
 * Turns the command-line arguments into a filled SimOptions and holds the help text. Two tables,
 * one for bare switches and one for options that take a value, pair each name with a small
 * function that writes into the options being built. parseOptions walks the arguments in order,
 * looks in the switch table first and then in the other, and gives up at the first argument it
 * cannot use. The helpers above the tables convert and range-check the values. The help text is
 * separate from the tables, so a new option needs a change in both.
 */
#include "sim/options.h"

#include <charconv>
#include <functional>
#include <limits>

namespace tarvik::sim {

namespace {

// Succeeds when the whole text is one number that fits T. std::from_chars skips no blanks and
// takes neither a plus sign nor a 0x prefix, and it refuses a minus sign for unsigned types. The
// result goes through a local, so a failure leaves out as it was.
template <typename T>
bool parseNumber(std::string_view text, T& out, int base = 10) {
    if (text.empty()) {
        return false;
    }
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Both tests are needed: ec reports missing digits and overflow, but for "12ms" it stays clear
    // and end stops at the m, so the second comparison is what refuses trailing text.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}

struct Flag {
    std::string_view name;
    std::function<void(SimOptions&)> set;
};

// A setter may already have stored the value it turns down, as --split does with 0, so the options
// that come back beside an error are not fit for use.
struct Valued {
    std::string_view name;
    // Returns false when the value is not acceptable.
    std::function<bool(SimOptions&, std::string_view)> set;
};

// Lets 0 through, the default of most counters set this way. Options for which 0 is not
// acceptable, such as --restart-at and --faults-from, add their own test in the table.
bool setUnsigned(unsigned& target, std::string_view value) {
    return parseNumber(value, target);
}

// A template because the targets differ in unit: the fault pause is kept in milliseconds, the
// piece gap and the think time in nanoseconds. The assignment converts without loss, so 5 becomes
// 5,000,000 ns for --gap-ms.
template <typename Duration>
bool setMillis(Duration& target, std::string_view value) {
    unsigned ms = 0;
    if (!parseNumber(value, ms)) {
        return false;
    }
    target = std::chrono::milliseconds(ms);
    return true;
}

// Appends instead of replacing, which is what lets an option be repeated to name several requests.
// Text that does not parse leaves the list unchanged.
bool addPattern(std::vector<RequestPattern>& target, std::string_view value) {
    const auto pattern = parseRequestPattern(value);
    if (pattern) {
        target.push_back(*pattern);
    }
    return pattern.has_value();
}

// "ARTICLE[xTIMES]": an article write the device answers by naming the same article again.
bool addAskAgain(std::vector<RequestPattern>& target, std::string_view value) {
    constexpr unsigned kArticles = 3000;
    const auto counted = parseCounted(value);
    // Article numbers start at 1, so 0 is refused as well as anything above 3000.
    if (!counted || counted->first < 1 || counted->first > kArticles) {
        return false;
    }
    // The request code is fixed at 0x85, so the user gives just the article: 12x3 is stored as
    // code 0x85, number 12, three times.
    target.push_back(RequestPattern{0x85, counted->first, counted->second});
    return true;
}

// "CHUNK[@FROM][xTIMES]": a logo chunk (1-15) the device's acks lead the write past, from the
// FROM-th time on (default 1), TIMES times (default: every time).
bool addLeadPast(std::vector<LeadPast>& target, std::string_view value) {
    constexpr unsigned kLastChunk = 15;
    LeadPast lead;
    // The optional parts are cut off from the right, so each number is parsed without what follows
    // it. For 3@2x4 the x part gives times 4 and leaves 3@2, then the @ part gives from 2 and
    // leaves 3 as the chunk. The order is therefore fixed: 3x4@2 fails, because 4@2 is not a
    // number.
    if (const auto x = value.find('x'); x != std::string_view::npos) {
        // In LeadPast a times of 0 means every time. An explicit x0 is refused so that it cannot
        // turn into that; leaving out the x part is the way to ask for it.
        if (!parseNumber(value.substr(x + 1), lead.times) || lead.times == 0) {
            return false;
        }
        value = value.substr(0, x);
    }
    if (const auto at = value.find('@'); at != std::string_view::npos) {
        // Occasions are counted from 1, so there is no 0th time to start from.
        if (!parseNumber(value.substr(at + 1), lead.from) || lead.from == 0) {
            return false;
        }
        value = value.substr(0, at);
    }
    if (!parseNumber(value, lead.chunk) || lead.chunk < 1 || lead.chunk > kLastChunk) {
        return false;
    }
    // Reached only when all the parts given were accepted, so a malformed value adds no
    // half-filled entry.
    target.push_back(lead);
    return true;
}

// Regular has no word of its own: it is what remains when the option is not given, and a later
// --ack-payload cannot bring it back. Words must match exactly, in lower case; any other leaves
// target alone.
bool setAckPayload(AckPayload& target, std::string_view value) {
    if (value == "none") {
        target = AckPayload::None;
    } else if (value == "zero") {
        target = AckPayload::Zero;
    } else if (value == "record") {
        target = AckPayload::Record;
    } else {
        return false;
    }
    return true;
}

// The default can be named here too, so a later silent undoes an earlier refuse.
bool setOutsideServiceMode(OutsideServiceMode& target, std::string_view value) {
    if (value == "silent") {
        target = OutsideServiceMode::Silent;
    } else if (value == "refuse") {
        target = OutsideServiceMode::Refuse;
    } else {
        return false;
    }
    return true;
}

// The table is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Each entry only turns something on; there is no switch to turn it off
// again, and repeating one changes nothing.
const std::vector<Flag>& flags() {
    static const std::vector<Flag> table{
        {"--help", [](SimOptions& o) { o.help = true; }},
        {"-h", [](SimOptions& o) { o.help = true; }},
        {"--exit-on-stdin-eof", [](SimOptions& o) { o.exit_on_stdin_eof = true; }},
        {"--pending-amount", [](SimOptions& o) { o.device.pending_amount = true; }},
        {"--long-enter-reply", [](SimOptions& o) { o.device.long_enter_reply = true; }},
        {"--serve-outside-service-mode",
         [](SimOptions& o) { o.device.serve_outside_service_mode = true; }},
        {"--junk", [](SimOptions& o) { o.faults.junk = true; }},
        {"--duplicate", [](SimOptions& o) { o.faults.duplicate = true; }},
        {"--false-frame-prices", [](SimOptions& o) { o.faults.false_frame_prices = true; }},
        {"--echo", [](SimOptions& o) { o.faults.echo = true; }},
        {"--company-line-number-zero",
         [](SimOptions& o) { o.faults.company_line_number_zero = true; }},
        {"--paced", [](SimOptions& o) { o.timing.line.paced = true; }},
        {"--blank", [](SimOptions& o) { o.blank = true; }},
    };
    return table;
}

// Values are stored as the arguments are read: a plain setting given twice keeps the last value,
// while the options that go through addPattern, addAskAgain and addLeadPast collect entries. No
// setter looks at another option, so --pause-ms may stand before or after --pause-at.
const std::vector<Valued>& valued() {
    static const std::vector<Valued> table{
        {"--link",
         [](SimOptions& o, std::string_view v) {
             // An empty value can arrive as --link= or as an empty argument; the emptiness test
             // turns both into an error.
             o.link_path = v;
             return !v.empty();
         }},
        {"--tcp",
         [](SimOptions& o, std::string_view v) {
             // The 16-bit type does the range check: 65536 fails in parseNumber as out of range. 0
             // passes, since it asks for any free port.
             std::uint16_t port = 0;
             if (!parseNumber(v, port)) {
                 return false;
             }
             o.tcp_port = port;
             return true;
         }},
        {"--log",
         [](SimOptions& o, std::string_view v) {
             o.log_path = v;
             return !v.empty();
         }},
        {"--state",
         [](SimOptions& o, std::string_view v) {
             o.state_path = v;
             return !v.empty();
         }},
        {"--family",
         [](SimOptions& o, std::string_view v) {
             // The prefix has to go because std::from_chars does not accept it even in base 16.
             // Only this local view is shortened, so an error message still shows the value as
             // typed.
             if (v.starts_with("0x") || v.starts_with("0X")) {
                 v.remove_prefix(2);
             }
             // At most four hex digits, leading zeros included: 0x5441 is accepted, 05441 is not.
             // A bare 0x leaves an empty text, which parseNumber refuses.
             return v.size() <= 4 && parseNumber(v, o.device.family, 16);
         }},
        {"--drop-first",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.drop_first, v); }},
        {"--drop-every",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.drop_every, v); }},
        {"--refuse-every",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.refuse_every, v); }},
        {"--split",
         [](SimOptions& o, std::string_view v) {
             // 0 is what split holds when the option is absent, so a piece size given on purpose
             // must be at least one byte.
             return parseNumber(v, o.faults.split) && o.faults.split > 0;
         }},
        {"--duplicate-every",
         [](SimOptions& o, std::string_view v) {
             return setUnsigned(o.faults.duplicate_every, v);
         }},
        {"--stale-every",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.stale_every, v); }},
        {"--pause-ms",
         [](SimOptions& o, std::string_view v) { return setMillis(o.faults.pause, v); }},
        {"--pause-at",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.pause_at, v); }},
        {"--pause-every",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.pause_every, v); }},
        {"--pause-request",
         [](SimOptions& o, std::string_view v) { return addPattern(o.faults.pause_requests, v); }},
        {"--drop-request",
         [](SimOptions& o, std::string_view v) { return addPattern(o.faults.drop_requests, v); }},
        {"--copy-reply",
         [](SimOptions& o, std::string_view v) { return addPattern(o.faults.copy_replies, v); }},
        {"--refuse-request",
         [](SimOptions& o, std::string_view v) { return addPattern(o.faults.refuse_requests, v); }},
        {"--refuse-pending",
         [](SimOptions& o, std::string_view v) {
             return addPattern(o.faults.pending_refusals, v);
         }},
        {"--ask-again",
         [](SimOptions& o, std::string_view v) { return addAskAgain(o.faults.ask_again, v); }},
        {"--forget-write",
         [](SimOptions& o, std::string_view v) { return addPattern(o.faults.forget_writes, v); }},
        {"--lead-past-chunk",
         [](SimOptions& o, std::string_view v) {
             return addLeadPast(o.faults.lead_past_chunks, v);
         }},
        {"--restart-at",
         [](SimOptions& o, std::string_view v) {
             // Requests are numbered from 1 and 0 is the field's default, so an explicit 0 is
             // reported instead of quietly meaning no restart.
             return setUnsigned(o.faults.restart_at, v) && o.faults.restart_at > 0;
         }},
        {"--outside-service-mode",
         [](SimOptions& o, std::string_view v) {
             return setOutsideServiceMode(o.device.outside_service_mode, v);
         }},
        {"--ack-payload",
         [](SimOptions& o, std::string_view v) { return setAckPayload(o.faults.ack_payload, v); }},
        {"--faults-from",
         [](SimOptions& o, std::string_view v) {
             // The window starts at a request number counted from 1. --faults-until does accept 0,
             // which there means no end.
             return setUnsigned(o.faults.from, v) && o.faults.from > 0;
         }},
        {"--faults-until",
         [](SimOptions& o, std::string_view v) { return setUnsigned(o.faults.until, v); }},
        {"--gap-ms",
         [](SimOptions& o, std::string_view v) { return setMillis(o.timing.line.piece_gap, v); }},
        {"--chunk",
         [](SimOptions& o, std::string_view v) {
             // A group of 0 bytes could carry nothing to the line, so 1 is the least.
             return parseNumber(v, o.timing.line.chunk) && o.timing.line.chunk > 0;
         }},
        {"--think-ms",
         [](SimOptions& o, std::string_view v) { return setMillis(o.timing.think, v); }},
        {"--send-96-after-ms",
         [](SimOptions& o, std::string_view v) {
             // Parsed into a local first, so the delay is set only by a good value; 0 is accepted.
             unsigned ms = 0;
             if (!parseNumber(v, ms)) {
                 return false;
             }
             o.totals_cleared_after_ms = ms;
             return true;
         }},
        {"--clear-conductor",
         [](SimOptions& o, std::string_view v) { return parseNumber(v, o.clear_conductor); }},
    };
    return table;
}

}  // namespace

// Expects the arguments without the program name, since a word that is not an option is an error.
// --help merely sets a flag and parsing goes on, so a bad option after it is still reported.
ParsedOptions parseOptions(const std::vector<std::string_view>& args) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inline_value;
        // Splits at the first equals sign, so the value may contain more of them: --log=a=b gives
        // --log and a=b. The short -h is left whole, and -h=1 ends up as unknown.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inline_value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        bool known = false;
        for (const Flag& flag : flags()) {
            // A switch written with a value does not match: --junk=1 falls through both tables and
            // is reported as unknown, not taken as --junk.
            if (flag.name == arg && !inline_value) {
                flag.set(parsed.options);
                known = true;
                break;
            }
        }
        if (known) {
            continue;
        }
        for (const Valued& option : valued()) {
            if (option.name != arg) {
                continue;
            }
            known = true;
            std::string_view value;
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, which is what makes --log -
                // work; it also means --link --paced uses --paced as the path. Advancing i keeps
                // the loop from reading the value again as an option.
                value = args[++i];
            } else {
                parsed.error = std::string(arg) + " needs a value";
                return parsed;
            }
            if (!option.set(parsed.options, value)) {
                // By now arg has lost any =value part, so --split=0 is reported as a bad value for
                // --split: 0.
                parsed.error = "bad value for " + std::string(arg) + ": " + std::string(value);
                return parsed;
            }
            break;
        }
        if (!known) {
            // Uses args[i] and not arg, which may have been cut at the equals sign, so the user
            // sees the argument as typed. i still points at it, because it moves on only for a
            // known option.
            parsed.error = "unknown option: " + std::string(args[i]);
            return parsed;
        }
    }
    return parsed;
}

// The defaults quoted in the text, such as 16 bytes for --chunk and 5 ms for --gap-ms, repeat the
// initial values in LineTiming and FaultConfig by hand and have to be changed along with them.
std::string helpText() {
    // In a raw string the backslash in the --junk line is printed as it stands. A closing
    // parenthesis directly followed by a double quote would end the literal, so the text must not
    // contain that pair.
    return R"(Usage: tarvik-device-sim [options]

A simulated Tarvik fiscal ticket printer on a pseudo-terminal or a TCP port. The first line on stdout is
the path of the serial port to open (57600 8N1). Stops on SIGINT or SIGTERM; SIGUSR1 makes
the device report that a conductor's totals were cleared (reply 0x96); SIGUSR2 switches it
off and on (it leaves service mode and keeps its records).

Line and program:
  --link PATH              also make a symlink to the port at PATH (removed at exit)
  --tcp PORT               listen on 127.0.0.1:PORT instead (0: any free port), one tool
                           at a time, as a serial device server in raw mode; the first
                           line is then tcp://127.0.0.1:PORT
  --paced                  model the wire at 57600 baud (10 bits a byte) both ways;
                           without it bytes pass as fast as possible
  --chunk N                paced: hand reply bytes to the line N at a time (default 16)
  --think-ms N             wait N ms between a request and the start of its reply
  --log FILE               log every frame in and out, in hex with timestamps ("-": stderr)
  --state FILE             load the records from FILE if it exists, save them there on
                           leaving service mode and at exit
  --blank                  start with empty records instead of the built-in sample data
  --exit-on-stdin-eof      also stop when stdin reaches end of file
  -h, --help               show this text

Device:
  --family HEX             report this family code instead of 5441
  --pending-amount         an amount waits for its daily report: answer the enter request
                           with the refusal 0xFD (restricted service mode)
  --long-enter-reply       answer the enter request with one extra payload byte
  --serve-outside-service-mode
                           answer record requests also outside service mode
  --outside-service-mode silent|refuse
                           outside service mode, give record requests no answer (the
                           default) or the refusal 0xF5 (5F F5 02 54 41 0D)
  --send-96-after-ms N     N ms after start, clear a conductor's totals and send 0x96
  --clear-conductor N      the conductor that 0x96 and SIGUSR1 clear (default 1)

Faults:
  --drop-first K           no reply to the first K requests
  --drop-every N           no reply to every N-th request
  --refuse-every N         answer every N-th request with the refusal 0xF5
  --split N                send each reply in pieces of at most N bytes
  --gap-ms N               pause between pieces, junk and copies (default 5)
  --junk                   send the junk bytes "AB\r" before each reply
  --duplicate              send each reply twice
  --duplicate-every N      send every N-th reply twice
  --stale-every N          after every N-th reply, send the reply before it once more
  --pause-ms MS            how long --pause-at, --pause-every and --pause-request
                           hold a reply back
  --pause-at N             hold back the reply to the N-th request (once); the requests
                           that follow are answered after it, in order
  --pause-every N          hold back the reply to every N-th request
  --pause-request WHICH    hold back the reply to the request WHICH names (see below)
  --faults-from N          the every-N faults count requests from the N-th on (default 1)
  --faults-until M         ... and up to the M-th (default: no end)
  --false-frame-prices     price every article at 243.33, bytes 0D 5F 00 00: each 0x80
                           reply then ends in 5F 00 00 0D, a complete short frame
  --drop-request WHICH     the request WHICH names is lost on the line (may be repeated)
  --copy-reply WHICH       the reply to the request WHICH names is sent twice (may be
                           repeated)
  --refuse-request WHICH   the request WHICH names is answered with the refusal
                           5F F5 02 54 41 0D (try again) and not acted on (may be repeated)
  --refuse-pending WHICH   the request WHICH names is answered with the refusal
                           5F FD 02 54 41 0D (an amount is pending) and not acted on (may
                           be repeated)
  --ask-again ARTICLE[xTIMES]
                           the ack of the write of article ARTICLE names ARTICLE again
                           instead of ARTICLE+1, the first TIMES times (default 1)
  --ack-payload none|zero|record
                           the acks of the 0x35, 0x95 and 0x50 writes carry no payload
                           (5F 35 00 0D) or one naming record 0 (5F 35 01 00 0D); record:
                           the acks of the 0x35, 0x65, 0x95 and 0x50 writes are the
                           request frame itself, the record stored
  --forget-write WHICH     the write WHICH names is acknowledged as usual but not stored,
                           the first K times it is acknowledged (may be repeated)
  --lead-past-chunk N[@W][xK]
                           the logo write is led past chunk N (1-15): where the device
                           would ask for chunk N next it asks for N+1 (for 15 it answers
                           5F 50 00 0D, all chunks taken), so chunk N is never sent and
                           keeps what it held; from the W-th time it would ask for N
                           (default 1), K times (default: every time); may be repeated
  --restart-at N           switch the device off and on as the N-th request arrives: that
                           request gets no answer, service mode is left, records are kept
  --company-line-number-zero
                           every 0x30 reply carries 00 at payload offset 0 instead of the
                           line number
  --echo                   the line echoes every request, as its own write before the
                           reply; log "echo"

WHICH is CODE[:NUMBER][xK]: the request code in two hex digits (35, 85, d3 for logo chunk
3, 50 for the flag write), the record number it names in decimal (line for 30/35, article
for 80/81/85, conductor for 90/91/95, report for A1, ticket for B1; no number for the other
codes) and how many times the fault applies (default 1): the first K arrivals, for
--copy-reply the first K replies, for --pause-request the first K arrivals not lost, for
--forget-write the first K arrivals acknowledged.
--pause-request 30:1 --pause-ms 21000 holds the reply to the first read of line 1 for 21 s.
)";
}

}  // namespace tarvik::sim
