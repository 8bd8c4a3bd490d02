#pragma once
// The self-extracting album package: the unpacking program, a cabinet of the
// album's files under their bare names, and a 16-byte trailer:
//   0  8  "KavloCAB"
//   8  1  0
//   9  3  reserved (written as 0, never read)
//  12  4  L, the cabinet's length, unsigned little-endian
// The cabinet therefore starts at (file size - 16 - L).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cabpack {

inline constexpr size_t kTrailerSize = 16;
inline constexpr char kTrailerMagic[] = "KavloCAB";
inline constexpr uint16_t kCabinetSetId = 12345;
// File attributes a cabinet keeps: read-only, hidden, system, archive.
inline constexpr uint32_t kAttributeMask = 0x27;
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeArchive = 0x20;

// The 16 trailer bytes for a cabinet of `length` bytes.
std::vector<uint8_t> MakeTrailer(uint32_t length);

// The cabinet inside a package's bytes, or an empty span when the trailer is
// missing, bad, or names a length that does not fit (0 < L <= size - 16).
std::span<const uint8_t> FindCabinet(std::span<const uint8_t> package);

// A cabinet (set id kCabinetSetId) of the given files under their bare names,
// with their modification times (local) and attributes. The files go into
// MSZIP folders; a new folder starts before the next file once a folder's
// compressed data reaches kFolderThreshold. False with a reason on failure,
// also when the cabinet would pass kMaxCabinetBytes.
inline constexpr size_t kFolderThreshold = 900000;
inline constexpr size_t kMaxCabinetBytes = 999999999;
bool PackCabinet(const std::vector<std::string>& files, std::vector<uint8_t>& cabinet,
                 std::string& error);

// Whether a name from a cabinet may be written into the output folder: a
// bare file name, no separators, no "." or "..", no drive form, not too long.
bool IsSafeEntryName(const std::string& name);

// Unpacks a cabinet into `folder`, keeping times and the read-only
// attribute. Refuses the whole cabinet when any name is unsafe. Files go
// through a private folder and are renamed into place, so a link already in
// the output folder is replaced, never followed. False with a reason.
bool ExtractCabinet(std::span<const uint8_t> cabinet, const std::string& folder,
                    std::vector<std::string>* names, std::string& error);

}  // namespace cabpack
