// The device's end of a raw TCP line on 127.0.0.1, as a serial device server offers it: one
// tool connected at a time; a tool that disconnects may connect again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/line.h"

namespace tarvik::sim {

class TcpLine : public Line {
  public:
    // Listens on the port (0: any free port); nullopt with error set when that fails.
    static std::optional<TcpLine> listen(std::uint16_t port, std::string& error);

    TcpLine(TcpLine&& other) noexcept;
    TcpLine& operator=(TcpLine&&) = delete;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;
    ~TcpLine() override;

    // The port actually listened on.
    std::uint16_t port() const { return port_; }
    // The name a tool opens: tcp://127.0.0.1:PORT.
    std::string address() const;

    int fd() const override { return connection_; }
    void drop() override;
    bool reconnected() override;

  private:
    TcpLine(int listener, std::uint16_t port);

    int listener_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tarvik::sim
