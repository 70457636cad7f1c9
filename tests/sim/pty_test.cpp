// The real program over a real pseudo-terminal, as the tool meets it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// Generous limit for waiting on the program, so a fault fails the test instead of hanging it.
constexpr int kPatienceMs = 10000;

// Runs the simulator as a child process with pipes on its stdin and stdout; stderr stays the
// test's own. The tests read the device address from firstLine(), end the program through
// closeStdin() or signal(), and collect its exit status with wait(). If a test stops early, the
// destructor kills and reaps the child.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args) {
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        // The child closes its copy of the stdin pipe's write end: while it held one itself, it
        // would never see end of file when the test closes stdin. If execv fails, _exit ends the
        // child without running the test program's exit handlers, and wait() then returns 127,
        // which no test accepts.
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            // execv wants mutable pointers ended by a null one. They point into args, which the
            // child's copy of this frame keeps alive until the program is replaced.
            std::vector<char*> argv{const_cast<char*>(TARVIK_DEVICE_SIM)};
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    // pid_ is still positive only if wait() has not collected the child. SIGKILL cannot be caught,
    // so the blocking waitpid that follows does return.
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        closeStdin();
        ::close(stdout_);
    }

    // Reads until the program closes its stdout, normally by exiting, or until nothing arrives for
    // kPatienceMs. This needs the parent's copy of the write end closed, as the constructor does.
    std::string readAll() {
        std::string text;
        char c;
        while (waitReadable(stdout_) && ::read(stdout_, &c, 1) == 1) {
            text += c;
        }
        return text;
    }
    // Reads byte by byte so that nothing after the newline is taken from the pipe. The newline is
    // dropped; on end of file or timeout the result is whatever came before it.
    std::string firstLine() {
        std::string line;
        char c;
        while (waitReadable(stdout_) && ::read(stdout_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    // Call it before wait(): once that has collected the child, pid_ is -1 and no longer names it.
    void signal(int signo) { ::kill(pid_, signo); }
    void closeStdin() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            // Makes a second call do nothing, so the destructor can call this after a test already
            // has.
            stdin_ = -1;
        }
    }
    // Waits for the program to end; its exit status, or -1.
    int wait() {
        // Polls up to 1000 times with 10 ms between, so about 10 seconds in all.
        for (int waited = 0; waited < kPatienceMs; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // A collected pid may be given to another process, so the destructor must not
                // signal it any more.
                pid_ = -1;
                // Death by a signal gives -1, the same as a timeout, so an expected 0 also proves
                // that the program ended by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    // Also true on hangup or error, where the read that follows returns at once with no data and
    // ends the caller's loop. The time limit applies to each wait, not to a whole transfer.
    static bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, kPatienceMs) == 1;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
};

// The tool's end of the line, over a terminal or TCP with the same calls for both. The descriptor
// closes with the object, so the inner blocks in the tests decide when the tool hangs up.
class Port {
  public:
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        EXPECT_GE(fd_, 0) << path;
        // Raw mode keeps the terminal from altering the binary frames: otherwise the closing 0D
        // could be turned into 0A, input could be held back until a line end, and received bytes
        // could be echoed to the device.
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    // A raw TCP connection to 127.0.0.1.
    explicit Port(std::uint16_t tcpPort) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(tcpPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~Port() { ::close(fd_); }

    // Collects bytes until size is reached, however they are split. If 260 are wanted and 64
    // arrive, the next read asks for at most 196, so bytes beyond size stay queued for the next
    // call. A closed line or a timeout gives a short result, which the caller must check.
    Bytes receive(std::size_t size) {
        Bytes got;
        std::uint8_t buf[512];
        while (got.size() < size && SimProcess::waitReadable(fd_)) {
            const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, size - got.size()));
            if (n <= 0) {
                break;
            }
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    void send(const Bytes& request) {
        EXPECT_EQ(::write(fd_, request.data(), request.size()),
                  static_cast<ssize_t>(request.size()));
    }
    // reply_size must match the reply exactly: too large waits out the time limit, too small
    // leaves the rest to be taken for the next reply.
    Bytes exchange(const Bytes& request, std::size_t reply_size) {
        send(request);
        return receive(reply_size);
    }

  private:
    int fd_;
};

// The process id keeps test programs running at the same time off each other's files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("tarvik-sim-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

TEST(OverAPty, FirstLineNamesThePortAndTheLinkReachesIt) {
    const std::string link = tempPath("ttyS");
    SimProcess sim({"--exit-on-stdin-eof", "--paced", "--link", link});
    const std::string path = sim.firstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);
    {
        Port port(link);
        EXPECT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6), hex("5F 00 02 54 41 0D"));
        // A frame is its payload plus four bytes: 5F, code, length and 0D. The length 27 hex is
        // 39, so this reply has 43 bytes, and its payload begins with the requested line number.
        const Bytes line = port.exchange(hex("5F 30 01 01 0D"), 43);
        ASSERT_EQ(line.size(), 43u);
        EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), hex("5F 30 27 01"));
        EXPECT_EQ(port.exchange(hex("5F 70 00 00 0D"), 50).size(), 50u);
        EXPECT_EQ(port.exchange(hex("5F E0 00 0D"), 260).size(), 260u);
        EXPECT_EQ(port.exchange(hex("5F 10 00 0D"), 4), hex("5F 10 00 0D"));
    }
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    // symlink_status looks at the link itself. Following it would report a leftover link as absent
    // once the terminal it points to is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Waits until the file holds the text.
bool waitForText(const std::string& path, const std::string& text) {
    // Reads the whole file afresh each round; one that does not exist yet counts as empty. The
    // text may stand anywhere, so callers remove an old log first, or an earlier run's entry could
    // match.
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
        std::ifstream in(path);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos) {
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

TEST(OverAPty, ATerminalOpenedAgainGetsNoStaleReply) {
    const std::string log = tempPath("stale.log");
    std::filesystem::remove(log);
    SimProcess sim({"--exit-on-stdin-eof", "--log", log});
    const std::string path = sim.firstLine();
    {
        // The tool leaves service mode and closes the port at once, without reading the reply.
        Port port(path);
        ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
        // Only sent, so the reply stays unread. The log then shows that it was written before the
        // port closes, which is the case under test.
        port.send(hex("5F 10 00 0D"));
        ASSERT_TRUE(waitForText(log, "TX 5F 10 00 0D"));
    }
    // Reopening before the device has noticed the close would leave it unclear which session the
    // next bytes belong to.
    ASSERT_TRUE(waitForText(log, "the tool closed the line"));
    Port again(path);
    // The first bytes on the reopened port are the answer to the first request sent on it.
    EXPECT_EQ(again.exchange(hex("5F 00 02 54 41 0D"), 6), hex("5F 00 02 54 41 0D"));
    std::filesystem::remove(log);
}

TEST(OverAPty, ALeaveRequestSentRightBeforeClosingIsHandled) {
    const std::string log = tempPath("leave.log");
    std::filesystem::remove(log);
    SimProcess sim({"--exit-on-stdin-eof", "--paced", "--log", log});
    const std::string path = sim.firstLine();
    {
        Port port(path);
        ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
        port.send(hex("5F 10 00 0D"));  // and closed at once, as the tool does on closing
    }
    // Nothing waits between the send and the close, so the log is the only evidence that the
    // request was still read.
    EXPECT_TRUE(waitForText(log, "RX 5F 10 00 0D"));
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    std::filesystem::remove(log);
}

TEST(OverAPty, SignalsClearTotalsAndStop) {
    SimProcess sim({"--clear-conductor", "3"});
    Port port(sim.firstLine());
    ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
    sim.signal(SIGUSR1);
    // Sent because of the signal, with no request before it; the payload 03 is the number given to
    // --clear-conductor.
    EXPECT_EQ(port.receive(5), hex("5F 96 01 03 0D"));
    EXPECT_EQ(port.exchange(hex("5F 91 01 03 0D"), 12), hex("5F 91 08 03 00 00 00 00 00 00 00 0D"));
    sim.signal(SIGTERM);
    // No --exit-on-stdin-eof here: SIGTERM ends the program, and status 0 shows it was handled
    // rather than fatal.
    EXPECT_EQ(sim.wait(), 0);
}

// SIGUSR2 switches the printer off and on: out of service mode it refuses record requests
// (as asked), and after entering again it still holds what was written.
TEST(OverAPty, SigUsr2SwitchesThePrinterOffAndOn) {
    const std::string log = tempPath("restart.log");
    std::filesystem::remove(log);
    SimProcess sim({"--exit-on-stdin-eof", "--outside-service-mode", "refuse", "--log", log});
    Port port(sim.firstLine());
    const Bytes enter = hex("5F 00 02 54 41 0D");
    ASSERT_EQ(port.exchange(enter, 6), enter);
    // The payload is 1 line number, 11 characters of text and 27 zeros: 39 bytes, as in a read
    // reply.
    const Bytes line = frame(0x35, concat({{4}, cp1251("Pre gasenja"), Bytes(27, 0)}));
    ASSERT_EQ(port.exchange(line, 5), hex("5F 35 01 04 0D"));
    sim.signal(SIGUSR2);
    // The signal is handled asynchronously; a read sent before this entry could still be answered
    // in the old state.
    ASSERT_TRUE(waitForText(log, "switched off and on"));
    const Bytes read = hex("5F 30 01 04 0D");
    EXPECT_EQ(port.exchange(read, 6), kTryAgain);
    ASSERT_EQ(port.exchange(enter, 6), enter);
    // Only payloads are compared, since the frames differ in their code: 35 for the write, 30 for
    // the read.
    EXPECT_EQ(payloadOf(port.exchange(read, 43)), payloadOf(line));
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    std::filesystem::remove(log);
}

TEST(OverAPty, TotalsClearedAfterAGivenTime) {
    SimProcess sim({"--send-96-after-ms", "50"});
    Port port(sim.firstLine());
    // Unsolicited: it comes whether or not anything was asked.
    EXPECT_EQ(port.receive(5), hex("5F 96 01 01 0D"));
}

TEST(OverAPty, RecordsSurviveARestartWithAStateFile) {
    const std::string state = tempPath("state.txt");
    std::filesystem::remove(state);
    const Bytes line = frame(0x35, concat({{3}, cp1251("Upisano pre restarta"), Bytes(18, 0)}));
    {
        SimProcess sim({"--exit-on-stdin-eof", "--state", state});
        Port port(sim.firstLine());
        ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
        ASSERT_EQ(port.exchange(line, 5), hex("5F 35 01 03 0D"));
        ASSERT_EQ(port.exchange(hex("5F 10 00 0D"), 4).size(), 4u);
        sim.closeStdin();
        // The first process must be gone before the second opens the same state file.
        ASSERT_EQ(sim.wait(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(state));
    {
        SimProcess sim({"--exit-on-stdin-eof", "--state", state});
        Port port(sim.firstLine());
        ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
        EXPECT_EQ(payloadOf(port.exchange(hex("5F 30 01 03 0D"), 43)), payloadOf(line));
        // The rest of the sample data came back from the file as well.
        EXPECT_EQ(port.exchange(hex("5F 55 00 0D"), 5), hex("5F 55 01 CC 0D"));
    }
    std::filesystem::remove(state);
}

TEST(OverAPty, AnEchoingLineSendsEveryRequestBackBeforeItsReply) {
    const std::string log = tempPath("echo.log");
    std::filesystem::remove(log);
    SimProcess sim({"--exit-on-stdin-eof", "--paced", "--echo", "--log", log});
    Port port(sim.firstLine());
    const Bytes enter = hex("5F 00 02 54 41 0D");
    // Twelve bytes: six of echo and six of reply, which are alike for this request.
    EXPECT_EQ(port.exchange(enter, 12), concat({enter, enter}));
    const Bytes read = hex("5F 30 01 01 0D");
    const Bytes got = port.exchange(read, 5 + 43);
    ASSERT_EQ(got.size(), 48u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), read);
    EXPECT_EQ(Bytes(got.begin() + 5, got.begin() + 9), hex("5F 30 27 01"));
    EXPECT_TRUE(waitForText(log, "TX 5F 30 01 01 0D  (echo)"));
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    std::filesystem::remove(log);
}

// The first write of line 3 is lost on the line: the device still holds the old line until the
// re-send reaches it.
TEST(OverAPty, AChosenRequestIsLostUntilItsReSend) {
    const std::string log = tempPath("drop.log");
    std::filesystem::remove(log);
    SimProcess sim({"--exit-on-stdin-eof", "--drop-request", "35:3", "--log", log});
    Port port(sim.firstLine());
    ASSERT_EQ(port.exchange(hex("5F 00 02 54 41 0D"), 6).size(), 6u);
    const Bytes read = hex("5F 30 01 03 0D");
    const Bytes before = port.exchange(read, 43);
    const Bytes line = frame(0x35, concat({{3}, cp1251("Posle gubitka"), Bytes(25, 0)}));
    // If the old line already matched the new one, the checks below could not tell a lost write
    // from a stored one.
    ASSERT_NE(payloadOf(before), payloadOf(line));
    // Sent without waiting for a reply, as a dropped request gets none; the log shows when the
    // device has discarded it.
    port.send(line);
    ASSERT_TRUE(waitForText(log, "dropped by fault injection"));
    // The first bytes after the lost write answer the read that follows it.
    EXPECT_EQ(port.exchange(read, 43), before);
    EXPECT_EQ(port.exchange(line, 5), hex("5F 35 01 03 0D"));
    EXPECT_EQ(payloadOf(port.exchange(read, 43)), payloadOf(line));
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    std::filesystem::remove(log);
}

// Checks with EXPECT because gtest's ASSERT macros need a function returning void. An address with
// no digits after the prefix makes stoul throw, which also fails the test.
std::uint16_t tcpPortOf(const std::string& address) {
    const std::string prefix = "tcp://127.0.0.1:";
    EXPECT_EQ(address.rfind(prefix, 0), 0u) << address;
    return static_cast<std::uint16_t>(std::stoul(address.substr(prefix.size())));
}

TEST(OverTcp, ServesOneToolAtATimeAndTakesTheNextAfterADrop) {
    const std::string log = tempPath("tcp.log");
    std::filesystem::remove(log);
    // Port 0 lets the system pick a free port, so the real number has to be taken from the first
    // line.
    SimProcess sim({"--exit-on-stdin-eof", "--tcp", "0", "--paced", "--log", log});
    const std::uint16_t port = tcpPortOf(sim.firstLine());
    {
        Port tool(port);
        ASSERT_EQ(tool.exchange(hex("5F 00 02 54 41 0D"), 6), hex("5F 00 02 54 41 0D"));
        // The connection drops in the middle of a 260-byte reply.
        tool.send(hex("5F E0 00 0D"));
        // Leaves 240 of the 260 bytes unread when the block closes the connection. Any of them
        // reaching the next connection would spoil its first exchange.
        ASSERT_EQ(tool.receive(20).size(), 20u);
    }
    ASSERT_TRUE(waitForText(log, "the tool closed the line"));
    Port again(port);
    EXPECT_EQ(again.exchange(hex("5F 00 02 54 41 0D"), 6), hex("5F 00 02 54 41 0D"));
    EXPECT_EQ(again.exchange(hex("5F 30 01 01 0D"), 43).size(), 43u);
    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
    std::filesystem::remove(log);
}

TEST(OverAPty, HelpAndBadOptions) {
    SimProcess help({"--help"});
    const std::string text = help.readAll();
    EXPECT_NE(text.find("--pending-amount"), std::string::npos);
    EXPECT_EQ(help.wait(), 0);
    SimProcess bad({"--split", "zero"});
    EXPECT_EQ(bad.readAll(), "");
    // Status 2 marks a rejected option and differs from 127, which would mean the program never
    // started.
    EXPECT_EQ(bad.wait(), 2);
}

}  // namespace
}  // namespace tarvik::sim::test
