#pragma once
// Byte sources the GIF readers walk: an open file or bytes in memory.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

namespace gif {

class GifInput {
 public:
  virtual ~GifInput() = default;
  // Reads up to n bytes; returns how many came back (fewer at the end).
  virtual size_t Read(void* target, size_t n) = 0;
  // Moves to an absolute position; false when it lies outside the data.
  virtual bool Seek(uint64_t pos) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Size() const = 0;

  // One byte, or -1 at the end.
  int ReadByte() {
    uint8_t b;
    return Read(&b, 1) == 1 ? b : -1;
  }
  bool Skip(uint64_t n) { return Seek(Tell() + n); }
};

class MemoryInput final : public GifInput {
 public:
  explicit MemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Read(void* target, size_t n) override;
  bool Seek(uint64_t pos) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t pos_ = 0;
};

class FileInput final : public GifInput {
 public:
  // Opens a file for reading; nullptr when it cannot be opened.
  static std::unique_ptr<FileInput> Open(const char* path);
  ~FileInput() override;
  size_t Read(void* target, size_t n) override;
  bool Seek(uint64_t pos) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return size_; }

 private:
  explicit FileInput(std::FILE* f, uint64_t size) : file_(f), size_(size) {}
  std::FILE* file_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace gif
