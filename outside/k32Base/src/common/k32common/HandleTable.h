#pragma once
// A thread-safe table from opaque handles to objects. Handle values count
// up and are never reused, so a handle kept after its object left the table
// stays invalid for good; objects are shared, so one taken out of the table
// while another thread still uses it lives until that use ends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace k32common {

template <typename Handle, typename Object>
class HandleTable {
 public:
  // A new handle for the object; null when out of memory.
  Handle Add(std::shared_ptr<Object> object) {
    std::lock_guard lock(mutex_);
    const uintptr_t key = next_++;
    try {
      objects_.emplace(key, std::move(object));
    } catch (const std::bad_alloc&) {
      return Handle{};
    }
    return reinterpret_cast<Handle>(key);
  }

  // The object behind the handle; null for an unknown handle.
  std::shared_ptr<Object> Find(Handle handle) const {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second;
  }

  // Puts another object behind a known handle; false for an unknown handle.
  // The old object lives on while another thread still uses it.
  bool Replace(Handle handle, std::shared_ptr<Object> object) {
    std::shared_ptr<Object> old;
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) return false;
    old = std::exchange(it->second, std::move(object));
    return true;
  }

  // Removes the handle and answers its object (null for an unknown handle);
  // the object is released by the caller, outside the table's lock.
  std::shared_ptr<Object> Take(Handle handle) {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects_;
  uintptr_t next_ = 0x1000;
};

}  // namespace k32common
