// The writer thread's block queue and the processor test.

#include "mpegcore/BlockQueue.h"

#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace kvmpeg2 {

// False has two meanings that `full` separates: when set, the caller may wait for a Pop and try
// again; when clear, memory ran out and waiting will not help.
bool BlockQueue::Push(const void* data, std::size_t length, bool& full) {
  std::lock_guard guard(lock_);
  full = false;
  if (blocks_.size() >= capacity_) {
    full = true;
    return false;
  }
  try {
    // A block given back by Pop is filled again rather than a new one made.
    std::vector<std::uint8_t> block;
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
    block.resize(length);
    if (length) std::memcpy(block.data(), data, length);
    blocks_.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool BlockQueue::Pop(std::vector<std::uint8_t>& block) {
  std::lock_guard guard(lock_);
  if (blocks_.empty()) {
    block.clear();
    return false;
  }
  // The caller's old buffer is kept for a later Push and must be moved away before `block` is
  // overwritten. Once kSpares are held, its storage is freed instead.
  if (block.capacity() > 0 && spare_.size() < kSpares) spare_.push_back(std::move(block));
  block = std::move(blocks_.front());
  blocks_.pop_front();
  return true;
}

void BlockQueue::SetCapacity(std::size_t n) {
  std::lock_guard guard(lock_);
  // Blocks already queued beyond a smaller capacity stay; only Push looks at it.
  capacity_ = n;
}

bool BlockQueue::HasEntries() const { return Count() > 0; }

std::size_t BlockQueue::Count() const {
  std::lock_guard guard(lock_);
  return blocks_.size();
}

// Counts the processors in a list such as "0-3,8,10-11": 4 + 1 + 2 = 7. An item that does not
// start with a number is skipped, and a reversed range counts as one.
int CountCpuList(const std::string& list) {
  int count = 0;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty() || item == "\n") continue;
    int first = 0, last = 0;
    char dash = 0;
    std::stringstream range(item);
    if (!(range >> first)) continue;
    if (range >> dash && dash == '-' && range >> last && last >= first)
      count += last - first + 1;
    else
      count += 1;
  }
  return count;
}

namespace {

bool ReadWord(const std::string& path, std::string& word) {
  std::ifstream in(path);
  return static_cast<bool>(in >> word);
}

}  // namespace

HyperThreading ProbeHyperThreading(const std::string& sysCpuDir) {
  std::string active, control, online;
  if (!ReadWord(sysCpuDir + "/smt/active", active)) return HyperThreading::CannotDetect;
  // The result is ignored: without this file `control` stays empty and matches none of the names
  // below.
  ReadWord(sysCpuDir + "/smt/control", control);
  if (control == "notsupported" || control == "notimplemented") return HyperThreading::NotCapable;
  if (active != "1") return control == "off" || control == "forceoff" ? HyperThreading::Disabled
                                                                     : HyperThreading::SupportedNotEnabled;
  if (!ReadWord(sysCpuDir + "/online", online)) return HyperThreading::CannotDetect;
  // Active threading with a single processor online, a list of "0", still counts as disabled.
  return CountCpuList(online) > 1 ? HyperThreading::Enabled : HyperThreading::Disabled;
}

bool DetectHyperThreading(const std::string& sysCpuDir) {
  return ProbeHyperThreading(sysCpuDir) == HyperThreading::Enabled;
}

}  // namespace kvmpeg2
