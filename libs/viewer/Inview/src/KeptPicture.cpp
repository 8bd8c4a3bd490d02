/*
 * Matches a path to the single held picture by a fresh stat, taken before the mutex is locked so
 * that a slow disk does not block other threads.
 */
#include "KeptPicture.h"

#include <sys/stat.h>

namespace inview {

bool KeptPicture::KeyOf(const std::string& path, Key& key) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  key.path = path;
  key.size = static_cast<uint64_t>(st.st_size);
  key.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void KeptPicture::Store(const std::string& path, SharedBuffer picture) {
  Key key;
  // When the file cannot be examined, the picture held before stays.
  if (!KeyOf(path, key)) return;
  std::lock_guard lock(mutex_);
  picture_ = std::move(picture);
  key_ = picture_ ? key : Key{};
}

SharedBuffer KeptPicture::Take(const std::string& path) const {
  Key key;
  if (!KeyOf(path, key)) return nullptr;
  std::lock_guard lock(mutex_);
  if (!picture_ || !(key == key_)) return nullptr;
  // The caller becomes a co-owner, so a later Store or Drop cannot free it meanwhile.
  return picture_;
}

bool KeptPicture::Holds(const std::string& path) const {
  Key key;
  if (!KeyOf(path, key)) return false;
  std::lock_guard lock(mutex_);
  return picture_ && key == key_;
}

void KeptPicture::Drop() {
  std::lock_guard lock(mutex_);
  picture_.reset();
  key_ = Key{};
}

}  // namespace inview
