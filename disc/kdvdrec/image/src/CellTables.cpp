/*
 * Keeps cell records in slots indexed by their id, with the numeric fields stored little-endian at
 * fixed byte offsets. A slot whose id is 0 counts as empty, and lookups and dumps rely on that.
 * Both Dump methods empty their table after logging it, so they belong at the end of its use.
 */
#include "kdvdrec/image/CellTables.h"

#include "kdvdrec/image/RecLog.h"
#include "platform/ByteOrder.h"

namespace kdvdrec {

std::uint32_t CellRecord::First() const { return platform::LoadLE32(bytes.data() + 4); }
std::uint32_t CellRecord::Last() const { return platform::LoadLE32(bytes.data() + 12); }
std::int32_t CellRecord::Value() const { return static_cast<std::int32_t>(platform::LoadLE32(bytes.data() + 16)); }

CellRecord CellRecord::Make(std::uint8_t id, std::uint32_t first, std::uint32_t last, std::int32_t value) {
  CellRecord r;
  r.bytes[2] = id;
  platform::StoreLE32(r.bytes.data() + 4, first);
  platform::StoreLE32(r.bytes.data() + 12, last);
  platform::StoreLE32(r.bytes.data() + 16, static_cast<std::uint32_t>(value));
  return r;
}

HRESULT CCellTable::AddCell(const CellRecord& cell) {
  const std::uint8_t id = cell.Id();
  // Id 0 marks an empty slot, so a cell stored under it could never be found again. Id 255 is
  // refused as well.
  if (id == 0 || id == 255) return KDVD_E_TABLE;
  CellRecord& slot = m_slots[id];
  if (slot.Id() == 0) {
    slot = cell;
    return S_OK;
  }
  // Adding the same cell again is harmless if first, last and value agree. On a conflict the slot
  // keeps the earlier cell.
  if (slot.First() == cell.First() && slot.Last() == cell.Last() && slot.Value() == cell.Value()) return S_OK;
  RecLog().Print("*Err: CCellTable: duplicated cell at %d and %d\n", static_cast<int>(slot.First()),
                 static_cast<int>(cell.First()));
  return KDVD_E_TABLE;
}

const CellRecord* CCellTable::Find(std::uint8_t id) const {
  return m_slots[id].Id() != 0 ? &m_slots[id] : nullptr;
}

void CCellTable::Dump() {
  RecLog().Print("Dump CCellTable:\n");
  for (const CellRecord& r : m_slots) {
    if (r.Id() == 0) continue;
    // Last is inclusive, hence the + 1: a cell from 100 to 115 prints a length of 16.
    RecLog().Print("%4d: %8u, %6d, %5d\n", r.Id(), r.First(), static_cast<int>(r.Last() - r.First() + 1), r.Value());
  }
  m_slots = {};
}

void CCellPieceTable::Dump() {
  RecLog().Print("Dump CCellPieceTable, size = %d:\n", static_cast<int>(m_pieces.size()));
  for (std::size_t i = 0; i < m_pieces.size(); ++i) {
    const auto& b = m_pieces[i].bytes;
    RecLog().Print("%4d: %3d, %3d, %3d\n", static_cast<int>(i + 1), b[0], b[1], b[3]);
  }
  m_pieces.clear();
}

}  // namespace kdvdrec
