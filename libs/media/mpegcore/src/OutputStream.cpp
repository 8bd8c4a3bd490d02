// The buffered file stream with splitting and navigation pack patching.

#include "mpegcore/OutputStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kvmpeg2 {

// Writes a byte stream through a memory buffer into one file or a numbered series, and afterwards
// fills in the search pointers of its navigation packs. Callers take space with Request and commit
// it with Confirm, or pass ready data to CopyBytes; Split moves on to the next file. Once
// collecting is switched on through Information, pack positions are logged per file. Done must
// come last: it flushes, closes, and has PatchNavPacks reopen each logged file to write what
// VobuSearchPointers computes, which needs the units that follow a pack and so can't be known
// while writing.
std::unique_ptr<FileOutputStream> FileOutputStream::Open(const std::string& path, std::size_t bufferSize,
                                                         Reporter report) {
  std::unique_ptr<FileOutputStream> s(new (std::nothrow) FileOutputStream);
  if (!s) {
    if (report) report("Unable to allocate memory for buffstream file " + path + ".");
    return nullptr;
  }
  s->file_ = std::fopen(path.c_str(), "wb");
  if (!s->file_) {
    if (report) report("BUFSTRM:Unable to open file " + path + " for writing.");
    return nullptr;
  }
  try {
    s->buffer_.resize(bufferSize);
  } catch (const std::bad_alloc&) {
    if (report) report("Unable to allocate memory for bitstream buffer=" + std::to_string(bufferSize));
    return nullptr;  // the destructor closes the file
  }
  s->path_ = path;
  s->files_.push_back(path);
  s->report_ = std::move(report);
  return s;
}

// Closes the file without writing out buffer_, so Done has to run first if buffered bytes are to
// be kept.
FileOutputStream::~FileOutputStream() {
  if (file_) std::fclose(file_);
}

// On failure fill_ is kept and failed_ stays set, which makes Done report false later. An empty
// buffer succeeds even with no file open.
bool FileOutputStream::Flush() {
  if (!fill_) return true;
  if (!file_ || std::fwrite(buffer_.data(), 1, fill_, file_) != fill_) {
    failed_ = true;
    return false;
  }
  fill_ = 0;
  return true;
}

// Reserves nothing: fill_ moves in Confirm. With a 4096-byte buffer holding 4000, a request for
// 200 flushes and returns the start. Requests larger than the whole buffer get null.
std::uint8_t* FileOutputStream::Request(std::size_t n) {
  if (n > buffer_.size()) return nullptr;
  if (fill_ + n <= buffer_.size()) return buffer_.data() + fill_;
  if (!Flush()) return nullptr;
  return buffer_.data();
}

std::size_t FileOutputStream::Confirm(std::size_t n) {
  // Limits the count to the room left; the caller learns from the return value how much was
  // accepted.
  n = std::min(n, buffer_.size() - fill_);
  fill_ += n;
  written_ += n;
  return n;
}

std::size_t FileOutputStream::CopyBytes(const void* data, std::size_t n) {
  // Buffered bytes must reach the file first, or this data would overtake them.
  if (!Flush() || !file_) return 0;
  if (n && std::fwrite(data, 1, n, file_) != n) {
    failed_ = true;
    return 0;
  }
  written_ += n;
  return n;
}

int FileOutputStream::Information(std::uint32_t code, void* data, std::size_t size) {
  switch (code) {
    case kInfoByteCount:
      if (data && size == 8) {
        // The low half goes first whatever the machine's byte order. The total runs across splits
        // and includes bytes still in the buffer.
        const std::uint32_t halves[2] = {static_cast<std::uint32_t>(written_),
                                         static_cast<std::uint32_t>(written_ >> 32)};
        std::memcpy(data, halves, 8);
      }
      break;
    case kInfoCollectNav:
      if (!collecting_) {
        try {
          // Reserving the full limit up front means that adding packs later never has to
          // reallocate.
          nav_.reserve(kMaxNavPacks);
          records_.push_back({0, 0, 0, path_});
          collecting_ = true;
        } catch (const std::bad_alloc&) {
          nav_.clear();
          records_.clear();
        }
      }
      break;
    case kInfoAddNav:
      // Packs beyond kMaxNavPacks are not logged and therefore not patched.
      if (collecting_ && data && size >= 8 && nav_.size() < kMaxNavPacks) {
        std::uint32_t v[2];
        std::memcpy(v, data, 8);
        nav_.push_back({v[0], v[1]});
        ++records_.back().count;
      }
      break;
    case kInfoVideoEnd:
      if (collecting_ && data && size >= 4) std::memcpy(&records_.back().videoEnd, data, 4);
      break;
    case kInfoNoPatch:
      noPatch_ = true;
      break;
    default:
      break;
  }
  return 0;
}

int FileOutputStream::Split() {
  // The old file must receive its buffered bytes before it is closed and path_ changes.
  Flush();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  path_ = NextSplitPath(path_, digits_);
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) {
    failed_ = true;
    return -1;
  }
  files_.push_back(path_);
  // The new record starts at the current end of nav_: with 30 packs logged so far, first is 30 and
  // count grows from 0.
  if (collecting_) records_.push_back({nav_.size(), 0, 0, path_});
  return 0;
}

bool FileOutputStream::Done(bool abort) {
  // A repeated call does no work and gives the earlier result.
  if (done_) return !failed_;
  done_ = true;
  Flush();
  if (file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  // Patching waits until the file is closed, since PatchNavPacks opens it again by path. A failure
  // in one file is recorded, but the others are still patched.
  if (collecting_ && !noPatch_ && !abort && !failed_) {
    for (const FileRecord& r : records_) {
      const std::span<const NavPack> units(nav_.data() + r.first, r.count);
      if (!PatchNavPacks(r.path, units, r.videoEnd)) failed_ = true;
    }
  }
  nav_.clear();
  records_.clear();
  return !failed_;
}

// digits remembers where the two-digit number sits, so later calls skip the search. "movie.mpg"
// becomes "movie01.mpg" with digits 5, then "movie02.mpg". The search for "00" and for the dot is
// confined to the file name, so folder names are left alone.
std::string NextSplitPath(const std::string& path, std::size_t& digits) {
  std::string p = path;
  if (digits == std::string::npos || digits + 1 >= p.size()) {
    const std::size_t slash = p.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t found = p.find("00", nameStart);
    if (found != std::string::npos) {
      digits = found;
    } else {
      const std::size_t dot = p.rfind('.');
      if (dot != std::string::npos && dot >= nameStart) {
        p.insert(dot, "00");
        digits = dot;
      } else {
        digits = p.size();
        p += "00";
      }
    }
  }
  char& low = p[digits + 1];
  char& high = p[digits];
  // Carries into the tens, as from 09 to 10.
  if (++low > '9') {
    low = '0';
    ++high;
  }
  return p;
}

namespace {

// Distances take the low 30 bits, and all of them set means no target. Times are in 90000ths of a
// second.
constexpr std::uint32_t kNone = 0x3FFFFFFF;
constexpr std::uint32_t kNoVideoUnit = 0xBFFFFFFF;
constexpr std::uint32_t kHalfSecond = 45000;

std::uint32_t Short(std::uint32_t distance) { return (distance & 0x3FFFFFFF) | 0x80000000; }

// Distance in sectors to the unit that holds the time `t` ahead of (or behind)
// the start of unit k; false when the file ends first.
bool Seek(std::span<const NavPack> u, std::size_t k, std::uint32_t t, bool forward, std::uint32_t& distance) {
  // Summed in 64 bits so that many 32-bit durations can't wrap. With units of 50000 and t of
  // 90000, forward stops at k+1 and backward at k-2, both at a sum of 100000.
  std::uint64_t sum = 0;
  if (forward) {
    for (std::size_t j = k; j < u.size(); ++j) {
      sum += u[j].duration;
      if (sum >= t) {
        distance = u[j].sector - u[k].sector;
        return true;
      }
    }
  } else {
    // The test comes before the decrement, so k = 0 runs no step and the unsigned index doesn't
    // wrap below zero.
    for (std::size_t j = k; j-- > 0;) {
      sum += u[j].duration;
      if (sum >= t) {
        distance = u[k].sector - u[j].sector;
        return true;
      }
    }
  }
  return false;
}

void PutBig(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// k must be a valid index, and sectors must rise through u. The 42 entries are: next unit, forward
// 120 down to 10 s, forward 7.5 down to 0.5 s, next, previous, backward 0.5 up to 7.5 s, backward
// 10 up to 120 s, previous.
std::array<std::uint32_t, 42> VobuSearchPointers(std::span<const NavPack> u, std::size_t k) {
  std::array<std::uint32_t, 42> out{};
  std::size_t at = 0;
  const bool hasNext = k + 1 < u.size();
  const bool hasPrev = k > 0;
  const std::uint32_t next = hasNext ? u[k + 1].sector - u[k].sector : 0;
  const std::uint32_t prev = hasPrev ? u[k].sector - u[k - 1].sector : 0;
  out[at++] = hasNext ? Short(next) : kNoVideoUnit;
  // The long steps come first forward, last backward; each falls back on
  // whether the next shorter step was found.
  auto shortStep = [&](int halves, bool forward, bool& found) {
    std::uint32_t d = 0;
    found = Seek(u, k, kHalfSecond * static_cast<std::uint32_t>(halves), forward, d);
    return found ? Short(d) : kNone;
  };
  auto longStep = [&](int seconds, bool forward, bool shorterFound, bool& found) {
    std::uint32_t d = 0;
    found = Seek(u, k, 90000u * static_cast<std::uint32_t>(seconds), forward, d);
    if (found) return d | 0xC0000000u;
    // Marks the first long step that runs off the end. If 10 s is found but 30 s isn't, 30 s gets
    // 0x7FFFFFFF, while 60 and 120 s get kNone.
    return shorterFound ? 0x7FFFFFFFu : kNone;
  };
  // Forward: work out the short steps first, the long ones depend on them.
  std::array<std::uint32_t, 15> fwdShort{};
  bool found75 = false;
  for (int i = 0; i < 15; ++i) {
    bool f = false;
    fwdShort[static_cast<std::size_t>(i)] = shortStep(15 - i, true, f);
    // The first pass is 15 halves, or 7.5 s, the neighbour that the 10 s step depends on.
    if (i == 0) found75 = f;
  }
  const int longs[4] = {10, 30, 60, 120};
  std::array<std::uint32_t, 4> fwdLong{};
  bool shorter = found75;
  for (int i = 0; i < 4; ++i) {
    bool f = false;
    fwdLong[static_cast<std::size_t>(i)] = longStep(longs[i], true, shorter, f);
    shorter = f;
  }
  for (int i = 3; i >= 0; --i) out[at++] = fwdLong[static_cast<std::size_t>(i)];
  for (std::uint32_t v : fwdShort) out[at++] = v;
  out[at++] = hasNext ? Short(next) : kNone;
  out[at++] = hasPrev ? Short(prev) : kNone;
  bool back75 = false;
  // Backward the output order already runs from short to long, so results go straight into out.
  for (int i = 1; i <= 15; ++i) {
    bool f = false;
    out[at++] = shortStep(i, false, f);
    if (i == 15) back75 = f;
  }
  shorter = back75;
  for (int i = 0; i < 4; ++i) {
    bool f = false;
    out[at++] = longStep(longs[i], false, shorter, f);
    shorter = f;
  }
  out[at++] = hasPrev ? Short(prev) : kNoVideoUnit;
  return out;
}

bool PatchNavPacks(const std::string& path, std::span<const NavPack> units, std::uint32_t videoEnd) {
  // Opened for update, which keeps the contents. Sectors are counted from the start of this file.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) return false;
  bool ok = true;
  for (std::size_t k = 0; k < units.size() && ok; ++k) {
    const long base = static_cast<long>(units[k].sector) * 2048;
    std::uint8_t end[4];
    PutBig(end, videoEnd);
    // Both writes stay inside the 2048-byte sector, the second ending at offset 1433. For sector
    // 10 they begin at 21559 and 21745.
    ok = std::fseek(f, base + 1079, SEEK_SET) == 0 && std::fwrite(end, 1, 4, f) == 4;
    if (!ok) break;
    const auto pointers = VobuSearchPointers(units, k);
    std::uint8_t bytes[168];
    for (std::size_t i = 0; i < 42; ++i) PutBig(bytes + 4 * i, pointers[i]);
    ok = std::fseek(f, base + 1265, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  }
  // Closing flushes buffered writes, so an error can first show up here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace kvmpeg2
