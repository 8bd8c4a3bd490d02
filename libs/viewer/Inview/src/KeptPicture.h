#pragma once
// The one decoded picture the library keeps between hosts, so that a file
// shown in one host opens in the next without a second decode. It is keyed
// by the file's path, size and modification time: a file changed on disk
// under the same name is decoded again.

#include <cstdint>
#include <mutex>
#include <string>

#include "Picture.h"

namespace inview {

class KeptPicture {
 public:
  // Keeps `picture` of `path` in place of the previous one. The picture is
  // shared, never copied: nobody writes into it any more.
  void Store(const std::string& path, SharedBuffer picture);
  // The kept picture when it came from this file as it is now.
  SharedBuffer Take(const std::string& path) const;
  bool Holds(const std::string& path) const;
  void Drop();

 private:
  struct Key {
    std::string path;
    uint64_t size = 0;
    int64_t mtime = 0;
    bool operator==(const Key&) const = default;
  };
  static bool KeyOf(const std::string& path, Key& key);

  mutable std::mutex mutex_;
  Key key_;
  SharedBuffer picture_;
};

}  // namespace inview
