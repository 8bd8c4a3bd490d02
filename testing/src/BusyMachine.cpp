/*
 * Polls a condition about once a millisecond until it holds or the time runs out, testing it
 * before the clock, so one already true succeeds even with a zero limit.
 */
#include "testing/BusyMachine.h"

#include <thread>

namespace vmbtest {

::testing::AssertionResult WaitUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      return ::testing::AssertionFailure() << what << " did not come within " << limit.count() << " ms";
    }
    std::this_thread::sleep_for(1ms);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vmbtest
