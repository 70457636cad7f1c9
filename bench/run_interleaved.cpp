// Runs commands in turn, one after the other, ROUNDS times, so that a busy machine slows each of
// them alike; prints one line per run: the command's number, the round, its wall microseconds
// from start to exit, its CPU microseconds (user and system, from wait4) and the first line it
// wrote on stdout. Usage: run_interleaved ROUNDS -- A [ARGS...] -- B [ARGS...] ...
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Arguments are split at each "--" into commands, and every command runs once in a round before
// the next round begins. For a run, the child's stdout goes into a pipe that the parent drains to
// its end; only then is the child reaped and the end time taken. A non-zero status is reported on
// stderr and makes the final exit code 1, but the remaining runs still go on.
long long microseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long long microseconds(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

struct Run {
    // The -1 values stay when no pipe could be made; main then prints them and counts the run as
    // failed.
    long long wall = -1;
    long long cpu = -1;
    int status = -1;
    std::string firstLine;
};

Run runOnce(std::vector<char*>& command) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp(command[0], command.data());
        // Reached only if execvp fails; _exit leaves stdio buffers copied from the parent
        // unflushed.
        _exit(127);
    }
    // While the parent held its own write end open, the read loop would never see end of file.
    close(out[1]);
    Run run;
    char buffer[4096];
    ssize_t n = 0;
    bool lineDone = false;
    // Reading goes on past the first line, or a child with more output could block on a full pipe.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n && !lineDone; ++i) {
            if (buffer[i] == '\n') {
                lineDone = true;
            } else {
                run.firstLine += buffer[i];
            }
        }
    }
    close(out[0]);
    rusage usage{};
    int status = 0;
    wait4(child, &status, 0, &usage);
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.wall = microseconds(end) - microseconds(start);
    run.cpu = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
    // Death by a signal gives 128 plus its number: SIGKILL, 9, becomes 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

int main(int argc, char* argv[]) {
    int rounds = 0;
    if (argc < 4 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), rounds).ec != std::errc{} ||
        rounds < 1 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: %s ROUNDS -- A [ARGS...] -- B [ARGS...] ...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<char*>> commands;
    // Starts at the "--" checked above, so a command exists before back() is first called.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
        } else {
            commands.back().push_back(argv[i]);
        }
    }
    for (auto& command : commands) {
        if (command.empty()) {
            std::fprintf(stderr, "%s: an empty command\n", argv[0]);
            return 2;
        }
        // execvp finds the end of the arguments by this null pointer.
        command.push_back(nullptr);
    }
    int failed = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (size_t c = 0; c < commands.size(); ++c) {
            const Run run = runOnce(commands[c]);
            std::printf("%zu %d %lld %lld %s\n", c + 1, round, run.wall, run.cpu,
                        run.firstLine.c_str());
            std::fflush(stdout);
            if (run.status != 0) {
                std::fprintf(stderr, "%s: %s ended with status %d\n", argv[0], commands[c][0],
                             run.status);
                failed = 1;
            }
        }
    }
    return failed;
}
