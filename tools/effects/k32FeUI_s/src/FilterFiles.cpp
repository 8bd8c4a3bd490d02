/*
 * Reads and writes custom filter and custom effect files, and settles the names they are saved
 * under. A reader loads the whole file, picks a layout by its exact size, checks the tag, decodes
 * into a local block and validates that before copying it to the caller, so a failed read leaves
 * the caller's block alone. The writers build the current layout and share one helper that puts
 * the tag in front. They do not validate, so a block should pass its IsValid check before it is
 * written, or the reader will refuse the file.
 */
#include "k32FeUI_s/FilterFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <system_error>

#include "platform/AtomicFile.h"

namespace k32feui {
namespace {

// Limit passed to ReadWholeFile. It has to stay above the largest layout accepted below, which
// includes one of 1028 bytes.
constexpr uint64_t kLargestFile = 4096;

// Each byte goes through uint8_t, or a negative char would spread its sign over the higher bytes.
// The bytes 18 FC FF FF give -1000. The caller must have checked that four bytes exist at this
// position.
int32_t Le32(const std::string& b, size_t at) {
  uint32_t v = uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
  return int32_t(v);
}
int16_t Le16(const std::string& b, size_t at) {
  return int16_t(uint16_t(uint8_t(b[at]) | uint16_t(uint8_t(b[at + 1])) << 8));
}
// Writes the low byte first whatever the machine's own order: 340 becomes 54 01 00 00.
void Put32(std::string& out, int32_t value) {
  auto v = uint32_t(value);
  for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// The error code is dropped, so callers cannot tell a missing file from an unreadable one.
bool ReadSmallFile(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  return platform::ReadWholeFile(path, bytes, ec, kLargestFile);
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Fields of a block in the order they are stored.
template <typename Block>
void FieldsFromBytes(const std::string& b, size_t at, Block& block) {
  // The block is treated as a plain run of 32-bit fields; a field of another width would be
  // decoded wrongly even where this check passes.
  static_assert(sizeof(Block) % 4 == 0);
  int32_t fields[sizeof(Block) / 4];
  for (size_t i = 0; i < std::size(fields); ++i) fields[i] = Le32(b, at + 4 * i);
  std::memcpy(&block, fields, sizeof(Block));
}
template <typename Block>
void FieldsToBytes(const Block& block, std::string& out) {
  int32_t fields[sizeof(Block) / 4];
  std::memcpy(fields, &block, sizeof(Block));
  for (int32_t f : fields) Put32(out, f);
}

bool WriteTagged(const std::filesystem::path& path, int32_t tag, const void* block, size_t size) {
  std::string bytes;
  Put32(bytes, tag);
  bytes.append(static_cast<const char*>(block), size);
  std::error_code ec;
  return platform::WriteFileAtomic(path, bytes, ec);
}

}  // namespace

bool IsValidCustomFilter(const CustomFilterOptions& block) {
  // Zero lies inside the range and so needs its own test.
  if (block.nDivisor == 0 || !InRange(block.nDivisor, -999, 999)) return false;
  if (!InRange(block.nOffset, -999, 999)) return false;
  if (!InRange(block.bInvert, 0, 1) || !InRange(block.nSymmetry, 0, 3)) return false;
  return std::all_of(std::begin(block.nKernel), std::end(block.nKernel),
                     [](int32_t w) { return InRange(w, -999, 999); });
}

bool ReadCustomFilterFile(const std::filesystem::path& path, CustomFilterOptions& block) {
  std::string b;
  if (!ReadSmallFile(path, b)) return false;
  CustomFilterOptions read{};
  if (b.size() == CFL_FILE_SIZE) {
    if (Le32(b, 0) != CFL_TAG) return false;
    FieldsFromBytes(b, 4, read);
  } else if (b.size() == CFL_FILE_SIZE_OLD) {
    if (Le16(b, 0) != CFL_TAG_OLD) return false;
    int32_t fields[29];
    // The values follow a two-byte tag, so the last of the 29 starts at byte 2 + 2 * 28 = 58.
    for (size_t i = 0; i < 29; ++i) fields[i] = Le16(b, 2 + 2 * i);  // widened with the sign
    std::memcpy(&read, fields, sizeof(read));
  } else {
    return false;
  }
  if (!IsValidCustomFilter(read)) return false;
  block = read;
  return true;
}

bool WriteCustomFilterFile(const std::filesystem::path& path, const CustomFilterOptions& block) {
  std::string body;
  FieldsToBytes(block, body);
  return WriteTagged(path, CFL_TAG, body.data(), body.size());
}

bool IsValidCustomEffect(const CustomEffectOptions& block) {
  // Bounding nPoints first also keeps the loop below inside the points array.
  if (!InRange(block.nPoints, 5, K32FE_MAPPER_MAX_POINTS) || !InRange(block.bShowPoints, 0, 1))
    return false;
  if (block.points[0].x == -1) return true;  // point list unset
  int32_t previous = -1;
  for (int i = 0; i < block.nPoints; ++i) {
    // x must rise strictly. Starting from -1 lets the first point sit at 0, while 0, 64, 64 fails
    // at the third point.
    const auto& p = block.points[i];
    if (!InRange(p.x, 0, 255) || !InRange(p.y, 0, 255) || p.x <= previous) return false;
    previous = p.x;
  }
  return true;
}

bool ReadCustomEffectFile(const std::filesystem::path& path, CustomEffectOptions& block) {
  std::string b;
  if (!ReadSmallFile(path, b)) return false;
  CustomEffectOptions read{};
  // The size is set here, and the one stored at byte 4 of the current layout is not read. The -1
  // below marks the point list as unset, which is how the older layouts, having no points, pass
  // validation.
  read.nSize = int32_t(sizeof(CustomEffectOptions));
  read.points[0].x = -1;
  if (b.size() == CEF_FILE_SIZE) {
    if (Le32(b, 0) != CEF_TAG) return false;
    read.bShowPoints = Le32(b, 8);
    read.nPoints = Le32(b, 12);
    std::memcpy(read.curve, b.data() + 16, 256);
    for (int i = 0; i < K32FE_MAPPER_MAX_POINTS; ++i) {
      // Points follow the curve, which fills bytes 16 to 271, at 8 bytes each: point 2 has x at
      // 288 and y at 292.
      read.points[i].x = Le32(b, 272 + 8 * size_t(i));
      read.points[i].y = Le32(b, 276 + 8 * size_t(i));
    }
  } else if (b.size() == 268) {
    // This layout has no size field and no points: 4 + 4 + 4 + 256 = 268 bytes, so each field sits
    // 4 bytes earlier.
    if (Le32(b, 0) != CEF_TAG) return false;
    read.bShowPoints = Le32(b, 4);
    read.nPoints = Le32(b, 8);
    std::memcpy(read.curve, b.data() + 12, 256);
  } else if (b.size() == 260 || b.size() == 1028) {
    // The oldest layout: a byte curve, in the longer files followed by data
    // nothing reads. Every byte is an output value, and the block still goes
    // through the same checks as the current layout's.
    if (Le16(b, 0) != CEF_TAG_OLD) return false;
    read.bShowPoints = 0;
    // Five is the smallest count the validation accepts.
    read.nPoints = 5;
    std::memcpy(read.curve, b.data() + 4, 256);
  } else {
    return false;
  }
  if (!IsValidCustomEffect(read)) return false;
  block = read;
  return true;
}

bool WriteCustomEffectFile(const std::filesystem::path& path, const CustomEffectOptions& block) {
  std::string body;
  Put32(body, int32_t(sizeof(CustomEffectOptions)));
  Put32(body, block.bShowPoints);
  Put32(body, block.nPoints);
  body.append(reinterpret_cast<const char*>(block.curve), 256);
  // Every slot is written, used or not, because the reader knows the layout by its fixed size.
  for (const auto& p : block.points) {
    Put32(body, p.x);
    Put32(body, p.y);
  }
  return WriteTagged(path, CEF_TAG, body.data(), body.size());
}

// Replaces a matching extension or one of up to three characters, and otherwise appends. With
// "cfl", "pic.bmp" becomes "pic.cfl", "pic.jpeg" becomes "pic.jpeg.cfl" and ".pic" becomes
// ".pic.cfl". A dot in a folder name does not count.
std::string SavedFileName(const std::string& chosen, const std::string& extension) {
  size_t nameStart = chosen.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = chosen.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart || dot == nameStart)  // none, or a hidden name
    return chosen + "." + extension;
  std::string current = chosen.substr(dot + 1);
  auto lower = [](std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
  };
  if (lower(current) == lower(extension) || current.size() <= 3)
    return chosen.substr(0, dot + 1) + extension;
  return chosen + "." + extension;
}

// Changes path in place. An empty path, or a last part longer than 254 bytes, is refused before
// anything is altered; a null extension adds nothing.
bool EnsureFileExtension(std::string& path, const char* extension) {
  if (path.empty()) return false;
  size_t slash = path.find_last_of('/');
  size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  if (nameLength > 254) return false;
  if (path.size() > 254) path.resize(254);
  if (!extension) return true;
  if (path.find('.') != std::string::npos) return true;
  path += ".";
  path += extension;
  return true;
}

}  // namespace k32feui
