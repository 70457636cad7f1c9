#pragma once

#include <functional>

namespace tarvik::testing {

// Runs the event loop (sleeping in it, not spinning) until the condition holds or the time
// runs out; returns whether it holds.
bool waitForCondition(const std::function<bool()>& condition, int timeoutMs);

}  // namespace tarvik::testing
