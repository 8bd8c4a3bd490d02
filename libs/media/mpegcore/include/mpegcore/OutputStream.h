#pragma once
// The buffered file stream that the encoders and multiplexers write into: it
// can split a long output into numbered files, and for DVD output it keeps an
// index of the navigation packs it wrote and fills their search pointers and
// video end time in when it is done.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvmpeg2 {

// Information codes of the stream.
inline constexpr std::uint32_t kInfoByteCount = 0xF0010;    // 8 bytes out: bytes written
inline constexpr std::uint32_t kInfoCollectNav = 0xF1000;   // start the navigation pack index
inline constexpr std::uint32_t kInfoAddNav = 0xF2000;       // two words: sector, duration (90 kHz)
inline constexpr std::uint32_t kInfoVideoEnd = 0xF4000;     // one word: the file's video end time
inline constexpr std::uint32_t kInfoNoPatch = 0xF8000;      // leave the packs as written
inline constexpr std::size_t kMaxNavPacks = 50400;

struct NavPack {
  std::uint32_t sector = 0;    // in its own file
  std::uint32_t duration = 0;  // of its unit, in 90 kHz units
};

class FileOutputStream {
 public:
  using Reporter = std::function<void(const std::string&)>;

  // Opens `path` for writing with a buffer of `bufferSize` bytes; null after
  // passing the reason to `report`.
  static std::unique_ptr<FileOutputStream> Open(const std::string& path, std::size_t bufferSize,
                                                Reporter report = {});
  ~FileOutputStream();

  std::size_t Usable() const { return buffer_.size() - fill_; }
  // Room for n bytes to be filled and then confirmed; null when the buffer
  // cannot be written out or n exceeds it.
  std::uint8_t* Request(std::size_t n);
  std::size_t Confirm(std::size_t n);
  // Writes a block past the buffer; the count only when all of it was written.
  std::size_t CopyBytes(const void* data, std::size_t n);
  std::size_t ChunkSize() const { return buffer_.size(); }
  int Information(std::uint32_t code, void* data, std::size_t size);
  // Closes the current file and goes on in the next numbered one; -1 when it
  // cannot be opened.
  int Split();
  // Writes out and closes; patches the navigation packs unless that was
  // switched off or the output is abandoned. False when anything failed.
  bool Done(bool abort);

  std::uint64_t BytesWritten() const { return written_; }
  const std::vector<std::string>& Files() const { return files_; }

 private:
  struct FileRecord {
    std::size_t first = 0;
    std::size_t count = 0;
    std::uint32_t videoEnd = 0;
    std::string path;
  };

  FileOutputStream() = default;
  bool Flush();

  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::size_t fill_ = 0;
  std::uint64_t written_ = 0;
  std::string path_;
  std::size_t digits_ = std::string::npos;
  bool collecting_ = false;
  bool noPatch_ = false;
  bool failed_ = false;
  bool done_ = false;
  std::vector<NavPack> nav_;
  std::vector<FileRecord> records_;
  std::vector<std::string> files_;
  Reporter report_;
};

// The next name of a split output. The first time (`digits` npos) the two
// sequence digits are found: the first "00" of the file name, else "00" put
// in front of the extension (or at the end). Folders are never touched.
std::string NextSplitPath(const std::string& path, std::size_t& digits);

// The 42 search pointers of unit k among the units of one file, in the order
// of the navigation pack's search information.
std::array<std::uint32_t, 42> VobuSearchPointers(std::span<const NavPack> units, std::size_t k);

// Writes the video end time and the search pointers into the navigation
// packs of one file. False on a failed seek or write.
bool PatchNavPacks(const std::string& path, std::span<const NavPack> units, std::uint32_t videoEnd);

}  // namespace kvmpeg2
