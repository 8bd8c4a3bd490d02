#pragma once
// The recorded cells of a disc's title area by cell ID (1 to 254), and the
// pieces the title writer cuts them into.

#include <array>
#include <cstdint>
#include <vector>

#include "kdvdrec/image/FreeSpaceTable.h"

namespace kdvdrec {

// 20-byte cell record: byte 2 the ID (0 = empty slot), first sector at 4,
// last sector at 12, the writer's value (frame count) at 16; the other bytes
// are carried as given.
struct CellRecord {
  std::array<std::uint8_t, 20> bytes{};
  std::uint8_t Id() const { return bytes[2]; }
  std::uint32_t First() const;
  std::uint32_t Last() const;
  std::int32_t Value() const;
  static CellRecord Make(std::uint8_t id, std::uint32_t first, std::uint32_t last, std::int32_t value);
};

class CCellTable {
public:
  // KDVD_E_TABLE for an ID of 0 or 255 (no log line) or for a different
  // record under an ID already taken (logged).
  HRESULT AddCell(const CellRecord& cell);
  const CellRecord* Find(std::uint8_t id) const;
  void Dump();

private:
  std::array<CellRecord, 256> m_slots{};
};

struct CellPiece {
  std::array<std::uint8_t, 4> bytes{};
};

class CCellPieceTable {
public:
  void Add(const CellPiece& piece) { m_pieces.push_back(piece); }
  std::size_t Count() const { return m_pieces.size(); }
  void Dump();

private:
  std::vector<CellPiece> m_pieces;
};

}  // namespace kdvdrec
