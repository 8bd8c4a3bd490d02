#pragma once
// A range over the entries a find pattern answers, in place of the
// FindFirstFile / FindNextFile / FindClose loop written out by hand:
//
//   for (const WIN32_FIND_DATAA& e : platform::FolderEntries(folder + "/*")) ...
//
// The search is closed when the range goes (a `break` or `return` in the loop
// included). "." and ".." are passed over unless kWithDots is asked for.
// Found() tells whether the pattern found anything at all, so a missing folder
// can be told from an empty one; the last error of the failed first call is
// kept for it. Each entry's name is a terminated string.
//
// BasicFolderEntries walks any finder with the three calls (the file system
// manager's, a source's); FolderEntries walks the disk.

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/LastError.h"

namespace platform {

enum class FindDots { kSkip, kWithDots };

// What FolderEntries finds through: the disk's own find calls.
struct DiskFinder {
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) const {
    return ::FindFirstFileA(pattern.c_str(), data);
  }
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) const { return ::FindNextFileA(find, data); }
  BOOL FindClose(HANDLE find) const { return ::FindClose(find); }
};

template <class Finder>
class BasicFolderEntries {
 public:
  BasicFolderEntries(Finder& finder, const std::string& pattern, FindDots dots = FindDots::kSkip)
      : finder_(finder), dots_(dots) {
    find_ = finder_.FindFirstFile(pattern, &data_);
    if (find_ == nullptr || find_ == INVALID_HANDLE_VALUE) {
      error_ = ::GetLastError();
      find_ = INVALID_HANDLE_VALUE;
      return;
    }
    found_ = true;
    more_ = true;
    Settle();
  }
  ~BasicFolderEntries() { Close(); }
  BasicFolderEntries(const BasicFolderEntries&) = delete;
  BasicFolderEntries& operator=(const BasicFolderEntries&) = delete;

  // Whether the first call found an entry (dots included).
  bool Found() const { return found_; }
  // The first call's last error when it found nothing.
  DWORD Error() const { return error_; }
  // The search's handle while it runs (for the finder's own questions).
  HANDLE Handle() const { return find_; }

  class iterator {
   public:
    using value_type = WIN32_FIND_DATAA;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(BasicFolderEntries* owner) : owner_(owner && owner->more_ ? owner : nullptr) {}
    const WIN32_FIND_DATAA& operator*() const { return owner_->data_; }
    const WIN32_FIND_DATAA* operator->() const { return &owner_->data_; }
    iterator& operator++() {
      owner_->Advance();
      if (!owner_->more_) owner_ = nullptr;
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(const iterator& other) const { return owner_ == other.owner_; }

   private:
    BasicFolderEntries* owner_ = nullptr;
  };

  // One pass only: begin() continues where the last pass stopped.
  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

  void Close() {
    if (find_ != INVALID_HANDLE_VALUE) finder_.FindClose(find_);
    find_ = INVALID_HANDLE_VALUE;
    more_ = false;
  }

 private:
  static bool IsDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

  void Advance() {
    more_ = finder_.FindNextFile(find_, &data_) != FALSE;
    Settle();
  }
  // Terminates the current name and passes over dots where asked.
  void Settle() {
    while (more_) {
      data_.cFileName[sizeof(data_.cFileName) - 1] = 0;
      if (dots_ == FindDots::kWithDots || !IsDots(data_.cFileName)) return;
      more_ = finder_.FindNextFile(find_, &data_) != FALSE;
    }
    Close();
  }

  Finder& finder_;
  FindDots dots_;
  HANDLE find_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data_{};
  bool found_ = false;
  bool more_ = false;
  DWORD error_ = 0;
};

class FolderEntries : public BasicFolderEntries<const DiskFinder> {
 public:
  explicit FolderEntries(const std::string& pattern, FindDots dots = FindDots::kSkip)
      : BasicFolderEntries(kDisk, pattern, dots) {}

 private:
  static constexpr DiskFinder kDisk{};
};

}  // namespace platform
