#pragma once
// Where bytes are read from: a file opened by path, or a block in memory.
// Every read names its offset and length and fails when the data ends first.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kexif {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `n` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n) const = 0;

  // The `n` bytes at `offset` where the source holds them in memory already
  // (then valid as long as the source is and nothing else is read through
  // it); null otherwise, and when they are not all there.
  virtual const uint8_t* Held(uint64_t offset, size_t n) const {
    (void)offset, (void)n;
    return nullptr;
  }

  bool Has(uint64_t offset, uint64_t n) const { return offset <= Size() && n <= Size() - offset; }
  bool ReadVec(uint64_t offset, size_t n, std::vector<uint8_t>& out) const {
    if (!Has(offset, n)) return false;
    // Bytes held in memory are copied once, into storage not cleared first.
    if (const uint8_t* held = n ? Held(offset, n) : nullptr) {
      out.assign(held, held + n);
      return true;
    }
    out.resize(n);
    return n == 0 || ReadAt(offset, out.data(), n);
  }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* dst, size_t n) const override;
  const uint8_t* Held(uint64_t offset, size_t n) const override {
    return Has(offset, n) ? bytes_.data() + offset : nullptr;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// A window of another source: positions count from `start`.
class WindowSource final : public ByteSource {
 public:
  WindowSource(const ByteSource& parent, uint64_t start, uint64_t length)
      : parent_(parent), start_(start), length_(parent.Has(start, length) ? length : 0) {}
  uint64_t Size() const override { return length_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) const override {
    return Has(offset, n) && parent_.ReadAt(start_ + offset, dst, n);
  }
  const uint8_t* Held(uint64_t offset, size_t n) const override {
    return Has(offset, n) ? parent_.Held(start_ + offset, n) : nullptr;
  }

 private:
  const ByteSource& parent_;
  uint64_t start_;
  uint64_t length_;
};

// A source read through one buffer of its first bytes, up to `limit`:
// metadata lies at the start of a picture, so a run of small reads there
// costs one or two reads of the file. The first read takes `kFirst` bytes;
// a reader that learns how far the metadata reaches (a JPEG's segment
// lengths) says so with Expect, and the rest comes in one read of exactly
// that much. Bytes are never cleared before they are read into. Reads past
// the limit go to the source itself.
//
// The buffer is handed on to the next such source of the same thread when
// this one ends (up to kKeep bytes of it): reading photo after photo then
// touches no fresh memory, which costs a page fault per page and, once
// freed, gives the heap's top back to the system only to take it again.
class HeadBufferedSource final : public ByteSource {
 public:
  static constexpr size_t kFirst = 8 * 1024;
  static constexpr size_t kLimit = 1024 * 1024;
  static constexpr size_t kKeep = 256 * 1024;

  explicit HeadBufferedSource(const ByteSource& parent);
  ~HeadBufferedSource() override;
  HeadBufferedSource(const HeadBufferedSource&) = delete;
  HeadBufferedSource& operator=(const HeadBufferedSource&) = delete;
  uint64_t Size() const override { return parent_.Size(); }
  bool ReadAt(uint64_t offset, void* dst, size_t n) const override;
  // Only what is buffered already: a later read may move the buffer.
  const uint8_t* Held(uint64_t offset, size_t n) const override {
    return offset <= length_ && n <= length_ - offset ? head_.get() + offset : nullptr;
  }

  // The bytes up to `end` (within the limit and the source) will be read:
  // brings them in with one read now. False when that read failed.
  bool Expect(uint64_t end) const;

  // How many bytes the buffer holds (for tests).
  size_t Buffered() const { return length_; }

 private:
  bool Fill(uint64_t end) const;

  const ByteSource& parent_;
  mutable std::unique_ptr<uint8_t[]> head_;
  mutable size_t length_ = 0;
  mutable size_t capacity_ = 0;
};

// A regular file open for reading; closed with the object.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens `path` as UTF-8, and when that fails as UTF-16 at the same address.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) const override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Reads a source one byte at a time through a buffer.
class ByteCursor {
 public:
  // `firstChunk` bytes are read at the first refill, twice as many at each
  // later one up to the buffer's size: a scan that stops after a few
  // hundred bytes reads no more than it needs.
  explicit ByteCursor(const ByteSource& s, size_t firstChunk = sizeof(buf_))
      : src_(s), first_(firstChunk == 0 || firstChunk > sizeof(buf_) ? sizeof(buf_) : firstChunk), chunk_(first_) {}
  int Get() {
    if (bufPos_ >= bufLen_ && !Refill()) return -1;
    return buf_[bufPos_++];
  }
  // Moves to the next byte equal to `b` without taking it; false (at the
  // end) when there is none. Runs without such a byte go a block at a time.
  bool SkipTo(uint8_t b) {
    for (;;) {
      if (bufPos_ < bufLen_) {
        const void* hit = std::memchr(buf_ + bufPos_, b, bufLen_ - bufPos_);
        if (hit) {
          bufPos_ = static_cast<size_t>(static_cast<const uint8_t*>(hit) - buf_);
          return true;
        }
        bufPos_ = bufLen_;
      }
      if (!Refill()) return false;
    }
  }
  uint64_t Tell() const { return bufStart_ + bufPos_; }
  // A seek outside the block held starts again with a small read: it
  // usually skips a segment to read the next marker, a few bytes on.
  void Seek(uint64_t pos) {
    if (pos >= bufStart_ && pos <= bufStart_ + bufLen_) {
      bufPos_ = static_cast<size_t>(pos - bufStart_);
      return;
    }
    bufStart_ = pos;
    bufPos_ = bufLen_ = 0;
    chunk_ = first_;
  }
  bool AtEnd() const { return Tell() >= src_.Size(); }

 private:
  // The next block after the one held; false at the end or when it cannot
  // be read.
  bool Refill() {
    bufStart_ += bufLen_;
    bufPos_ = 0;
    uint64_t left = src_.Size() > bufStart_ ? src_.Size() - bufStart_ : 0;
    bufLen_ = static_cast<size_t>(left < chunk_ ? left : chunk_);
    chunk_ = chunk_ * 2 < sizeof(buf_) ? chunk_ * 2 : sizeof(buf_);
    if (bufLen_ == 0 || !src_.ReadAt(bufStart_, buf_, bufLen_)) {
      bufLen_ = 0;
      return false;
    }
    return true;
  }

  const ByteSource& src_;
  uint8_t buf_[16384];
  size_t first_;
  size_t chunk_;
  uint64_t bufStart_ = 0;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
};

// The path a caller passed: UTF-8 as it stands, or the UTF-16 reading of the
// same address converted to UTF-8 (empty when it is not one).
std::string PathAsUtf8(const char* path);
std::string Utf16PathAsUtf8(const char* path);

// The path to use: the UTF-16 reading when the string is one, else the
// string as it stands.
std::string ResolvePath(const char* path);

// Opens a path for reading by the same rule (a regular file only), and
// gives its size; -1 on failure.
int OpenPathForReading(const char* path, uint64_t& size);

// Creates (or empties) a file for writing by the same rule; -1 on failure.
int CreatePathForWriting(const char* path);

// Writes all bytes to a file descriptor.
bool WriteAll(int fd, const void* data, size_t n);

}  // namespace kexif
