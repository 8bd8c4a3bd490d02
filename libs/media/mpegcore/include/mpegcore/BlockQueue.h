#pragma once
// The hand-over between the encoder thread and the writer thread: a bounded
// first-in-first-out queue of copied byte blocks, and the processor test that
// decides whether the writer thread is worth starting.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kvmpeg2 {

class BlockQueue {
 public:
  static constexpr std::size_t kInitialCapacity = 30;

  // Copies the block in. False with `full` set when the queue holds its
  // capacity already; false with `full` clear when the copy could not be made.
  bool Push(const void* data, std::size_t length, bool& full);
  // Takes the oldest block; false with an empty block when none is queued.
  // What `block` held before is kept for a later Push to fill.
  bool Pop(std::vector<std::uint8_t>& block);

  void SetCapacity(std::size_t n);
  bool HasEntries() const;
  std::size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::deque<std::vector<std::uint8_t>> blocks_;
  std::size_t capacity_ = kInitialCapacity;
  static constexpr std::size_t kSpares = 2;
  std::vector<std::vector<std::uint8_t>> spare_;
};

enum class HyperThreading { NotCapable, Disabled, SupportedNotEnabled, Enabled, CannotDetect };

// Reads the kernel's view of simultaneous multithreading under `sysCpuDir`
// ("smt/active", "smt/control" and "online").
HyperThreading ProbeHyperThreading(const std::string& sysCpuDir = "/sys/devices/system/cpu");
// True only when sibling threads share the cores and more than one processor
// is online.
bool DetectHyperThreading(const std::string& sysCpuDir = "/sys/devices/system/cpu");

// The number of processors in a kernel CPU list such as "0-3,6,8-9".
int CountCpuList(const std::string& list);

}  // namespace kvmpeg2
