#pragma once

#include <QByteArray>
#include <deque>
#include <utility>

#include "tests/support/fake_serial_port.h"

namespace tarvik::testing {

// The replies a printer on the fake port owes, delivered one after the other once the handler
// that sent the request has returned, as the serial line does.
class ReplyQueue {
  public:
    explicit ReplyQueue(FakeSerialPort& port) : port_(port) {}
    void push(QByteArray reply) { pending_.push_back(std::move(reply)); }
    void run() {
        while (!pending_.empty()) {
            const QByteArray reply = pending_.front();
            pending_.pop_front();
            port_.deliver(reply);
        }
    }

  private:
    FakeSerialPort& port_;
    std::deque<QByteArray> pending_;
};

}  // namespace tarvik::testing
