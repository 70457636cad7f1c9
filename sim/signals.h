// Turns the signals the simulator reacts to into bytes on a pipe, so the event loop sees them
// as ordinary input: 'q' for SIGINT and SIGTERM, 'c' for SIGUSR1, 'r' for SIGUSR2.
#pragma once

namespace tarvik::sim {

inline constexpr char kSignalStop = 'q';
inline constexpr char kSignalTotalsCleared = 'c';
inline constexpr char kSignalRestart = 'r';

// Installs the handlers once; returns the pipe's read end, or -1 when that fails.
int installSignalPipe();

}  // namespace tarvik::sim
