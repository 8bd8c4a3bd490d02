/*
 * Implements the memory and file byte sources behind the GIF readers. Both return a short count at
 * the end of the data, and both allow a seek to exactly the end but not past it. FileInput takes
 * the size once, at opening, to bound seeks, and owns its stream until the destructor closes it.
 */
#include "GifInput.h"
#include "platform/RegularFile.h"

#include <cstring>
#include <sys/stat.h>

namespace gif {

// With 4 bytes left, a read of 10 copies 4 and the next returns 0.
size_t MemoryInput::Read(void* target, size_t n) {
  const uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
  const size_t take = n < left ? n : static_cast<size_t>(left);
  if (take) std::memcpy(target, bytes_.data() + pos_, take);
  pos_ += take;
  return take;
}

bool MemoryInput::Seek(uint64_t pos) {
  if (pos > bytes_.size()) return false;
  pos_ = pos;
  return true;
}

std::unique_ptr<FileInput> FileInput::Open(const char* path) {
  if (!path || !*path) return nullptr;
  std::FILE* f = platform::OpenRegularFileStream(path);
  if (!f) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return std::unique_ptr<FileInput>(new FileInput(f, static_cast<uint64_t>(st.st_size)));
}

FileInput::~FileInput() { std::fclose(file_); }

size_t FileInput::Read(void* target, size_t n) {
  const size_t got = std::fread(target, 1, n, file_);
  pos_ += got;
  return got;
}

bool FileInput::Seek(uint64_t pos) {
  if (pos > size_) return false;
  if (fseeko(file_, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
  pos_ = pos;
  return true;
}

}  // namespace gif
