// The device's end of the serial line: the master side of a pseudo-terminal in raw mode. The
// tool opens the slave path as its serial port.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sim/bytes.h"
#include "sim/line.h"

namespace tarvik::sim {

class PtyLine : public Line {
  public:
    // Opens a new pseudo-terminal; nullopt with error set when that fails.
    static std::optional<PtyLine> open(std::string& error);

    PtyLine(PtyLine&& other) noexcept;
    PtyLine& operator=(PtyLine&&) = delete;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    ~PtyLine() override;

    int fd() const override { return master_; }
    const std::string& slavePath() const { return slave_path_; }

    // Makes a symlink at path to the slave, replacing an older symlink there; it is removed
    // again when the line closes.
    bool link(const std::string& path, std::string& error);

    // Throws away whatever the tool has not read yet, so that a tool that opens the line later
    // gets no stale replies.
    void drop() override;
    // While nobody has the slave open, the master reports a hang-up.
    bool reconnected() override;

  private:
    PtyLine(int master, std::string slave_path);

    int master_ = -1;
    std::string slave_path_;
    std::string link_path_;
};

}  // namespace tarvik::sim
