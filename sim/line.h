// The device's end of the line, whatever carries it: a pseudo-terminal or a TCP connection.
#pragma once

namespace tarvik::sim {

class Line {
  public:
    virtual ~Line() = default;

    // The descriptor to read from and write to; -1 while no tool is connected.
    virtual int fd() const = 0;
    // The tool went away: throw away what it has not read, so a tool that comes later gets
    // no stale replies.
    virtual void drop() = 0;
    // Asked now and then after a drop: whether a tool is there again.
    virtual bool reconnected() = 0;
};

}  // namespace tarvik::sim
