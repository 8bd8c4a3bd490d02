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

void KeptPicture::Store(const std::string& path, HBUF32 picture) {
  Key key;
  if (!KeyOf(path, key)) return;
  Buffer copy = CopyBuffer(picture);
  std::lock_guard lock(mutex_);
  picture_ = std::move(copy);
  key_ = picture_ ? key : Key{};
}

Buffer KeptPicture::Take(const std::string& path) const {
  Key key;
  if (!KeyOf(path, key)) return nullptr;
  std::lock_guard lock(mutex_);
  if (!picture_ || !(key == key_)) return nullptr;
  return CopyBuffer(picture_.get());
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
