#pragma once
// The video object units of a disc's title area by address, with the cells
// they belong to, and the edit marks laid over them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

constexpr std::uint8_t kVobuNoCell = 0;
constexpr std::uint8_t kVobuDeleted = 255;

struct VobuRecord {
  std::uint32_t first = 0;
  std::uint32_t length = 0;       // sectors; 1 for a deleted placeholder
  std::int32_t frames = -1;       // -1 while not read from the navigation pack
  std::uint8_t cellId = kVobuNoCell;
  std::uint8_t updated = 0;
};

class CVobuAddressTable {
public:
  // Sequential adding: the cursor only moves forward. A record at the same
  // address keeps its cell unless it was deleted (255) or the new one is
  // 255 or equal; a different cell is logged and KDVD_E_TABLE.
  HRESULT AddVobuAtCursor(std::uint32_t first, std::uint32_t length, std::int32_t frames, std::uint8_t cellId);
  // 20-byte records {0 cell ID, 8 frame count, 12 address, 16 length}
  // (little-endian), inserted in list order after the last record whose
  // address is not above the first new address.
  HRESULT AddVobus(const std::uint8_t* records, std::size_t count);
  // The first record at or after the address, or null.
  VobuRecord* Find(std::uint32_t address);
  // As Find; logs when there is none.
  VobuRecord* FindVobu(std::uint32_t address);
  HRESULT DeleteVobus(std::uint32_t firstAddress, std::uint32_t endAddress, bool markFirst);
  HRESULT UpdateCell(std::uint32_t firstAddress, std::uint32_t endAddress, std::uint8_t cellId,
                     std::int32_t* frameTotal, std::uint32_t* lastAddress);

  const std::vector<VobuRecord>& Records() const { return m_records; }

private:
  std::size_t IndexAtOrAfter(std::uint32_t address) const;
  std::vector<VobuRecord> m_records;
  std::size_t m_cursor = 0;
};

enum class MarkType : std::uint8_t { In = 0, Out = 1, Inner = 2 };
enum class MarkKind : std::uint8_t { None = 0, CellStart = 1, Last = 2 };

struct VobuMarker {
  std::uint32_t address = 0;
  MarkType type = MarkType::In;
  MarkKind kind = MarkKind::None;
  std::uint8_t cellId = 0;
};

class CVobuMarkerList {
public:
  // Inserted in address order unless a marker has that address.
  HRESULT AddMarker(const VobuMarker& marker);
  // Lays an in/out range over the list: markers inside another range become inner.
  HRESULT AddRange(const VobuMarker& first, const VobuMarker& second);
  void Dump();
  const std::vector<VobuMarker>& Markers() const { return m_markers; }

private:
  std::vector<VobuMarker> m_markers;
};

}  // namespace kdvdrec
