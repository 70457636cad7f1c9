#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tarvik {

// A minimal observer list: the window shell and the core both listen to the same state.
template <typename... Args>
class Signal {
  public:
    using Slot = std::function<void(Args...)>;

    void connect(Slot slot) { slots_.push_back(std::move(slot)); }

    void notify(Args... args) const {
        for (const auto& slot : slots_) {
            slot(args...);
        }
    }

  private:
    std::vector<Slot> slots_;
};

}  // namespace tarvik
