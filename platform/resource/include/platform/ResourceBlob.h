#pragma once
// The packed form of a resource library: every file of a resources/<Library>/
// folder (dialogs and menus as XRC, the string table, accelerators, bitmaps,
// icons and sounds) in one byte block that the library's shared object carries and
// hands out through its exported entry point.
//
// Layout (little-endian): "VMBRES01", entry count (u32), then per entry:
// type (u32), id (u32), name length (u32), data length (u32), name bytes,
// data bytes. Readers check every length before they trust it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::res {

// Entry types (the Windows resource type numbers where one exists).
enum : uint32_t {
  kTypeBitmap = 2,
  kTypeData = 10,     // raw data by number (data/<N>.*, or made by the build)
  kTypeStrings = 6,   // the whole string table text, id 0
  kTypeAccel = 9,     // the whole accelerator text, id 0
  kTypeIcon = 14,
  kTypeXrc = 0x100,   // one XRC document, id 0, name = its file name
  kTypeWave = 0x101,  // a sound (a WAV file of sounds/), id 0, found by its file name
};

// Name of the function every resource library exports:
// extern "C" const unsigned char* VmbGetResources(size_t* size).
inline constexpr const char kEntryPointName[] = "VmbGetResources";
using EntryPoint = const unsigned char* (*)(size_t* size);

struct BlobEntry {
  uint32_t type = 0;
  uint32_t id = 0;
  std::string_view name;
  std::span<const uint8_t> data;
};

inline constexpr char kBlobMagic[8] = {'V', 'M', 'B', 'R', 'E', 'S', '0', '1'};

// Packs entries into a blob.
std::string WriteBlob(const std::vector<BlobEntry>& entries);

// Splits a blob into entries that point into `bytes`. Returns false with a
// reason when the block is not a well-formed blob.
bool ReadBlob(std::span<const uint8_t> bytes, std::vector<BlobEntry>& out, std::string* error);

}  // namespace platform::res
