/*
 * Keeps a table of VOBU records ordered by first address and a list of range markers ordered by
 * address. Positions are found by linear scan, and the binary searches a caller might expect are
 * not used. Cells are assigned and removed by rewriting cellId in place, so deleting never shrinks
 * the table. Failed lookups are reported through RecLog as well as by the result, and a failed
 * allocation comes back as E_OUTOFMEMORY.
 */
#include "kdvdrec/image/VobuTables.h"

#include <new>

#include "kdvdrec/image/FreeSpaceTable.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/media/KdvdResult.h"
#include "platform/ByteOrder.h"

namespace kdvdrec {

// Returns the table size when every address is lower, so callers must test the index before using
// it.
std::size_t CVobuAddressTable::IndexAtOrAfter(std::uint32_t address) const {
  std::size_t i = 0;
  while (i < m_records.size() && m_records[i].first < address) ++i;
  return i;
}

HRESULT CVobuAddressTable::AddVobuAtCursor(std::uint32_t first, std::uint32_t length, std::int32_t frames,
                                           std::uint8_t cellId) {
  // The cursor moves only forward from here, so addresses have to arrive in rising order from
  // where it stands. The clamp covers a table that has become shorter than the cursor.
  if (m_cursor > m_records.size()) m_cursor = m_records.size();
  while (m_cursor < m_records.size() && m_records[m_cursor].first < first) ++m_cursor;
  if (m_cursor < m_records.size() && m_records[m_cursor].first == first) {
    VobuRecord& r = m_records[m_cursor];
    // A deleted record takes over the new cell. Adding the same cell again, or a deleted one over
    // a live cell, keeps the record as it is; two different live cells are an error.
    if (r.cellId == kVobuDeleted) {
      r.cellId = cellId;
    } else if (cellId != kVobuDeleted && cellId != r.cellId) {
      RecLog().Print("*Err: CCellTable: duplicated cell %d and %d at %d\n", r.cellId, cellId, static_cast<int>(first));
      return KDVD_E_TABLE;
    }
    // Zero counts as unknown here: a known frame count is never replaced.
    if (r.frames == 0) r.frames = frames;
    return S_OK;
  }
  try {
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(m_cursor),
                     VobuRecord{first, length, frames, cellId, 0});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Input records are 20 bytes, little-endian: cell id at 0, frames at 8, first address at 12,
// length at 16. They go in as one block placed by the first address alone, so they must be sorted
// and must not interleave with records already present.
HRESULT CVobuAddressTable::AddVobus(const std::uint8_t* records, std::size_t count) {
  if (count == 0) return S_OK;
  const std::uint32_t firstNew = platform::LoadLE32(records + 12);
  std::size_t at = 0;
  while (at < m_records.size() && m_records[at].first <= firstNew) ++at;
  try {
    // Decoded aside first, so running out of memory here leaves the table untouched.
    std::vector<VobuRecord> added;
    added.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = records + 20 * i;
      added.push_back({platform::LoadLE32(p + 12), platform::LoadLE32(p + 16),
                       static_cast<std::int32_t>(platform::LoadLE32(p + 8)), p[0], 0});
    }
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Gives the record at or after the address, not necessarily an exact match. The pointer goes stale
// when records are inserted.
VobuRecord* CVobuAddressTable::Find(std::uint32_t address) {
  const std::size_t i = IndexAtOrAfter(address);
  return i < m_records.size() ? &m_records[i] : nullptr;
}

VobuRecord* CVobuAddressTable::FindVobu(std::uint32_t address) {
  VobuRecord* r = Find(address);
  // The log text is the engine's own, "&d" included.
  if (!r) RecLog().Print("*Err: vobu entry not found at &d\n");
  return r;
}

HRESULT CVobuAddressTable::DeleteVobus(std::uint32_t firstAddress, std::uint32_t endAddress, bool markFirst) {
  std::size_t i = IndexAtOrAfter(firstAddress);
  if (i >= m_records.size()) {
    RecLog().Print("*Err: address %d not found in vobu_address_table (DeleteVobus)\n", static_cast<int>(firstAddress));
    return KDVD_E_SEQUENCE;
  }
  if (m_records[i].first != firstAddress) {
    RecLog().Print("*Err: address %d not found in vobu_address_table, next vobu=%d (DeleteVobus)\n",
                   static_cast<int>(firstAddress), static_cast<int>(m_records[i].first));
    return E_INVALIDARG;
  }
  // The first record stays as a placeholder of length 1 without frames. With records at 100, 120
  // and 140, deleting 100 to 140 marks 100 as deleted, sets 120 to kVobuNoCell and leaves 140
  // alone, because the end is exclusive.
  if (markFirst && m_records[i].cellId != kVobuDeleted) {
    VobuRecord& r = m_records[i];
    r.cellId = kVobuDeleted;
    r.length = 1;
    r.frames = 0;
    r.updated = 1;
    ++i;
  }
  for (; i < m_records.size() && m_records[i].first < endAddress; ++i) m_records[i].cellId = kVobuNoCell;
  // A placeholder from an earlier deletion that starts right behind the range is dropped: with
  // endAddress 139, a deleted record of length 1 at 140 loses its mark.
  if (i < m_records.size() && m_records[i].first == endAddress + 1 && m_records[i].cellId == kVobuDeleted &&
      m_records[i].length == 1) {
    m_records[i].cellId = kVobuNoCell;
  }
  return S_OK;
}

HRESULT CVobuAddressTable::UpdateCell(std::uint32_t firstAddress, std::uint32_t endAddress, std::uint8_t cellId,
                                      std::int32_t* frameTotal, std::uint32_t* lastAddress) {
  std::size_t i = IndexAtOrAfter(firstAddress);
  if (i >= m_records.size()) {
    RecLog().Print("*Err: address %d not found in vobu_address_table (UpdateCell)\n", static_cast<int>(firstAddress));
    return KDVD_E_SEQUENCE;
  }
  if (m_records[i].first != firstAddress) {
    RecLog().Print("*Err: address %d not found in vobu_address_table, next vobu=%d (UpdateCell)\n",
                   static_cast<int>(firstAddress), static_cast<int>(m_records[i].first));
    return KDVD_E_SEQUENCE;
  }
  std::int32_t total = 0;
  std::uint32_t last = firstAddress;
  for (; i < m_records.size() && m_records[i].first < endAddress; ++i) {
    VobuRecord& r = m_records[i];
    // -1 means that the frames were not calculated, and adding it would spoil the total. The
    // outputs stay unwritten on this return, but records passed earlier already carry the new cell
    // id.
    if (r.frames == -1) {
      RecLog().Print("*Err: voub frame number not calculated at %d (UpdateCell)\n", static_cast<int>(r.first));
      return KDVD_E_SEQUENCE;
    }
    r.cellId = cellId;
    r.updated = 1;
    total += r.frames;
    last = r.first;
  }
  // Two records with 15 and 12 frames give 27, and lastAddress is the start of the second. An
  // empty range gives 0 and firstAddress.
  if (frameTotal) *frameTotal = total;
  if (lastAddress) *lastAddress = last;
  return S_OK;
}

HRESULT CVobuMarkerList::AddMarker(const VobuMarker& marker) {
  std::size_t i = 0;
  while (i < m_markers.size() && m_markers[i].address < marker.address) ++i;
  // The marker already at this address wins, and the call still succeeds.
  if (i < m_markers.size() && m_markers[i].address == marker.address) return S_OK;
  try {
    m_markers.insert(m_markers.begin() + static_cast<std::ptrdiff_t>(i), marker);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

namespace {
// An Inner marker leaves the state as it was.
void Follow(MarkType type, bool* inside) {
  if (type == MarkType::In) *inside = true;
  if (type == MarkType::Out) *inside = false;
}
}  // namespace

// Merges a range into the list so that overlapping ranges become one. With In at 10 and Out at 50,
// adding 30 to 80 gives In 10, Inner 30, Inner 50, Out 80.
HRESULT CVobuMarkerList::AddRange(const VobuMarker& first, const VobuMarker& second) {
  bool inside = false;
  std::size_t i = 0;
  for (; i < m_markers.size() && m_markers[i].address < first.address; ++i) Follow(m_markers[i].type, &inside);
  try {
    if (i < m_markers.size() && m_markers[i].address == first.address) {
      if (m_markers[i].type == MarkType::Out) m_markers[i].type = MarkType::Inner;
      Follow(m_markers[i].type, &inside);
    } else {
      VobuMarker m = first;
      if (inside) m.type = MarkType::Inner;
      m_markers.insert(m_markers.begin() + static_cast<std::ptrdiff_t>(i), m);
    }
    ++i;
    for (; i < m_markers.size() && m_markers[i].address < second.address; ++i) {
      // The old type has to be read before it is overwritten, or the state at the second marker
      // would be lost.
      Follow(m_markers[i].type, &inside);
      m_markers[i].type = MarkType::Inner;
    }
    if (i < m_markers.size() && m_markers[i].address == second.address) {
      // Another range begins where this one ends, so the boundary turns into an inner point.
      if (m_markers[i].type == MarkType::In) m_markers[i].type = MarkType::Inner;
    } else {
      VobuMarker m = second;
      if (inside) m.type = MarkType::Inner;
      m_markers.insert(m_markers.begin() + static_cast<std::ptrdiff_t>(i), m);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CVobuMarkerList::Dump() {
  // Indexed by the enumerators' numeric values, so both tables must keep the enums' order. Values
  // outside print nothing.
  static const char* const kTypes[] = {", i", ", o", ", m"};
  static const char* const kKinds[] = {", none", ", cell", ", last"};
  RecLog().Print("Dump CVobuMarkerList, size = %d:\n", static_cast<int>(m_markers.size()));
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    const VobuMarker& m = m_markers[i];
    const auto type = static_cast<std::size_t>(m.type);
    const auto kind = static_cast<std::size_t>(m.kind);
    RecLog().Print("%4d: %6u, %3u%s%s\n", static_cast<int>(i + 1), m.address, static_cast<unsigned>(m.cellId),
                   type < 3 ? kTypes[type] : "", kind < 3 ? kKinds[kind] : "");
  }
  // Dumping also empties the list, even when the log is closed and nothing was printed.
  m_markers.clear();
}

}  // namespace kdvdrec
