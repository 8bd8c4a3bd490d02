#pragma once
// How long a test waits for something that is bound to happen, and the one
// wait for threads that have no event loop to pump. Tests run on busy
// machines (CI may have two cores at a load of 15 and more), so a test waits
// on the event it checks and never on a fixed time: the limit below only
// catches an event that never comes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vmbtest {

using namespace std::chrono_literals;

// How long a test waits for something that is bound to happen: a thread
// ending, a message arriving, a worker or another program ending, the
// display server handing over the focus. Alone each takes a fraction of a
// second to a few seconds, but the time grows with the machine's load: the
// README's test command runs eight sanitized programs at once, and beside
// busy loops on every core single steps took half a minute. A wait that
// ends as soon as its condition holds costs nothing for being long, so the
// limit is far above any real step and only catches one that never comes.
// It stays under a case's time limit (120 s unless its program gives more)
// so that such a failure names what was awaited instead of the case being
// killed.
inline constexpr std::chrono::milliseconds kBusyMachineLimit = 90s;

// The limit as a count of milliseconds, for the waits of the platform's
// handle functions.
inline constexpr uint32_t kBusyMachineLimitMs = static_cast<uint32_t>(kBusyMachineLimit.count());

// Polls `done` from this thread until it holds; a failed assertion naming
// `what` when `limit` passes first. For threads without an event loop (gui
// tests pump with vmbuitest::PumpUntil instead).
//   ASSERT_TRUE(vmbtest::WaitUntil([&] { return finished.load(); }, "the worker's end"));
::testing::AssertionResult WaitUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit = kBusyMachineLimit);

}  // namespace vmbtest
