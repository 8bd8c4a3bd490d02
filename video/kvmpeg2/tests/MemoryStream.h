/*
 * Serves a fixed string of bytes from one position that Seek sets and Read moves on, so successive
 * reads walk through it to the end.
 */
#pragma once
// A play-stream for the tests: bytes in memory behind the stream's size,
// seek and read, counting its reads.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "kvmpeg2/kvMPEG2.h"

class MemoryStream : public IPlayStream {
 public:
  explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  bool GetSize(std::uint32_t size[2]) override {
    size[0] = static_cast<std::uint32_t>(bytes_.size());
    size[1] = 0;
    return true;
  }
  bool Seek(std::uint32_t low, std::uint32_t high) override {
    if (high || low > bytes_.size()) return false;
    pos_ = low;
    return true;
  }
  bool Read(void* buffer, std::uint32_t count, std::uint32_t* got) override {
    // Seek keeps pos_ within the size, so this can't wrap; at the end n is 0 and Read still
    // returns true.
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    *got = static_cast<std::uint32_t>(n);
    ++reads_;
    return true;
  }
  int reads_ = 0;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};
