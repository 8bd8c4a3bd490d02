#include "Source.h"

#include "platform/TextCodec.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kexif {

constexpr size_t kMaxPathUnits = 4096;

bool MemorySource::ReadAt(uint64_t offset, void* dst, size_t n) const {
  if (!Has(offset, n)) return false;
  if (n) std::memcpy(dst, bytes_.data() + offset, n);
  return true;
}

namespace {

// The buffer of the last head source that ended on this thread.
struct SpareHead {
  std::unique_ptr<uint8_t[]> bytes;
  size_t capacity = 0;
};
thread_local SpareHead t_spareHead;

}  // namespace

HeadBufferedSource::HeadBufferedSource(const ByteSource& parent) : parent_(parent) {
  head_ = std::move(t_spareHead.bytes);
  capacity_ = head_ ? t_spareHead.capacity : 0;
  t_spareHead.capacity = 0;
}

HeadBufferedSource::~HeadBufferedSource() {
  if (head_ && capacity_ <= kKeep && capacity_ > t_spareHead.capacity) {
    t_spareHead.bytes = std::move(head_);
    t_spareHead.capacity = capacity_;
  }
}

bool HeadBufferedSource::Fill(uint64_t end) const {
  end = std::min<uint64_t>({end, Size(), kLimit});
  if (end <= length_) return true;
  if (end > capacity_) {
    // Uninitialised storage: every byte is read into before it is used. The
    // room at least doubles, so that a run of small growths copies little.
    const size_t room = static_cast<size_t>(std::max<uint64_t>(end, std::min<uint64_t>(kLimit, uint64_t{capacity_} * 2)));
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(room);
    if (length_) std::memcpy(grown.get(), head_.get(), length_);
    head_ = std::move(grown);
    capacity_ = room;
  }
  if (!parent_.ReadAt(length_, head_.get() + length_, static_cast<size_t>(end) - length_)) return false;
  length_ = static_cast<size_t>(end);
  return true;
}

bool HeadBufferedSource::Expect(uint64_t end) const { return Fill(end); }

bool HeadBufferedSource::ReadAt(uint64_t offset, void* dst, size_t n) const {
  if (!Has(offset, n)) return false;
  const uint64_t end = offset + n;
  if (end > length_) {
    if (end > kLimit) return parent_.ReadAt(offset, dst, n);
    // A read past what was expected: at least the first block, and at
    // least twice what is held, so that a run of such reads stays short.
    if (!Fill(std::max<uint64_t>({end, kFirst, uint64_t{length_} * 2}))) return false;
  }
  if (n) std::memcpy(dst, head_.get() + offset, n);
  return true;
}

FileSource::~FileSource() { Close(); }

void FileSource::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool FileSource::Open(const char* path) {
  Close();
  uint64_t size = 0;
  const int fd = OpenPathForReading(path, size);
  if (fd < 0) return false;
  fd_ = fd;
  size_ = size;
  return true;
}

bool FileSource::ReadAt(uint64_t offset, void* dst, size_t n) const {
  if (fd_ < 0 || !Has(offset, n)) return false;
  auto* p = static_cast<uint8_t*>(dst);
  while (n > 0) {
    ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

std::string PathAsUtf8(const char* path) { return path ? std::string(path) : std::string(); }

// A UTF-16 path of this system always starts with "/" (an absolute path), so
// its first byte pair is "/" and 0, which as an 8-bit string is the bare root
// folder: never a file. Only such a string is read as UTF-16.
std::string Utf16PathAsUtf8(const char* path) {
  if (!path || path[0] != '/' || path[1] != 0) return {};
  const auto* u = reinterpret_cast<const unsigned char*>(path);
  std::u16string units;
  for (size_t i = 0; i < kMaxPathUnits * 2; i += 2) {
    const char16_t c = static_cast<char16_t>(u[i] | (u[i + 1] << 8));
    if (c == 0) return platform::Utf16ToUtf8(units);
    units.push_back(c);
  }
  return {};
}

std::string ResolvePath(const char* path) {
  std::string wide = Utf16PathAsUtf8(path);
  return wide.empty() ? PathAsUtf8(path) : wide;
}

static int OpenEither(const char* path, int flags) {
  std::string p = ResolvePath(path);
  if (p.empty()) return -1;
  return ::open(p.c_str(), flags | O_CLOEXEC, 0644);
}

// Regular files only: a FIFO would hold the open, a device never ends.
int OpenPathForReading(const char* path, uint64_t& size) {
  const std::string p = ResolvePath(path);
  return p.empty() ? -1 : platform::OpenRegularFile(p.c_str(), size);
}

int CreatePathForWriting(const char* path) {
  return OpenEither(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace kexif
