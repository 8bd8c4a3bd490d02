// Voice notes split over "FPXR" APP2 segments: finding and extracting them,
// shared by the read-write and the read-only interface.

#include <unistd.h>

#include "TiffOrder.h"
#include "ExifInternal.h"

namespace kexif {

const uint8_t kAudioStreamHeader[28] = {0xFE, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x02, 0x00, 0x01, 0x01,
                                        0x00, 0x10, 0xC0, 0x6F, 0xD0, 0x11, 0xBD, 0x01, 0x00, 0x60,
                                        0x97, 0x19, 0xA1, 0x80, 0x01, 0x00, 0x00, 0x00};

// The minimum of 13 bytes is also what lets callers subtract 13 from the payload's size without
// wrapping below zero.
static bool StreamIndexOf(const std::vector<uint8_t>& p, uint16_t& index) {
  if (p.size() < 13 || std::memcmp(p.data(), "FPXR", 4) != 0 || p[6] != 2) return false;
  index = platform::LoadBE16(p.data() + 7);
  return true;
}

bool IsNoteStart(const std::vector<uint8_t>& p, uint16_t& index, uint64_t& total) {
  if (p.size() < 49 || !StreamIndexOf(p, index) || std::memcmp(p.data() + 41, "RIFF", 4) != 0)
    return false;
  // The RIFF size leaves out the first eight bytes of the RIFF data, so a stored 1000 means a note
  // of 1008 bytes.
  total = uint64_t{platform::LoadLE32(p.data() + 45)} + 8;
  return true;
}

bool FindNote(const std::vector<NoteSegment>& segs, size_t& start, std::vector<size_t>* members) {
  std::vector<uint8_t> p;
  for (size_t i = 0; i < segs.size(); ++i) {
    uint16_t index;
    uint64_t total;
    if (!segs[i].read(p) || !IsNoteStart(p, index, total)) continue;
    start = i;
    if (!members) return true;
    members->push_back(i);
    // Worked out before the loop below reuses p. A note of 100000 bytes whose first payload has
    // 63941 leaves 36100, which one later payload of 36113 brings to zero. The count is signed so
    // that a last segment with surplus bytes ends the loop below zero.
    int64_t remaining = static_cast<int64_t>(total) - static_cast<int64_t>(p.size() - 41);
    for (size_t k = i + 1; k < segs.size() && remaining > 0; ++k) {
      uint16_t other;
      // Segments that cannot be read or belong to another stream are passed over, so two
      // interleaved notes do not mix. Running out of segments early still counts as a found note.
      if (!segs[k].read(p) || !StreamIndexOf(p, other) || other != index) continue;
      members->push_back(k);
      remaining -= static_cast<int64_t>(p.size() - 13);
    }
    return true;
  }
  return false;
}

int ExtractNote(const std::vector<NoteSegment>& segs, const char* path) {
  size_t start = 0;
  std::vector<size_t> members;
  if (!FindNote(segs, start, &members)) return -1;
  int fd = CreatePathForWriting(path);
  if (fd < 0) return -1;
  bool ok = true;
  std::vector<uint8_t> p;
  for (size_t n = 0; n < members.size() && ok; ++n) {
    if (!segs[members[n]].read(p)) break;  // written as far as it goes
    const size_t skip = n == 0 ? 41 : 13;
    ok = WriteAll(fd, p.data() + skip, p.size() - skip);
  }
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(ResolvePath(path).c_str());  // no half note is left behind
  return ok ? 0 : -1;
}

}  // namespace kexif
