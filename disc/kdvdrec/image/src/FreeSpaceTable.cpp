/*
 * Keeps the free sectors of a disc as a list of extents whose first and last sectors are both
 * inclusive. Reset starts with one extent over the whole range, and marking ranges as used cuts
 * pieces out of it while the list stays in ascending order. AlignToEccBlocks can then trim what is
 * left before the lookups choose a place.
 */
#include "kdvdrec/image/FreeSpaceTable.h"

#include <algorithm>
#include <new>

#include "kdvdrec/image/RecLog.h"

namespace kdvdrec {

void CFreeSpaceTable::Reset(std::uint32_t sectorCount) {
  m_extents.clear();
  // With a count of 0 the subtraction would wrap round, so the list stays empty.
  if (sectorCount > 0) m_extents.push_back({0, sectorCount - 1});
}

// The range must lie entirely inside one free extent; a sector already used makes the call fail
// with the list unchanged. Marking 10 to 19 in an extent 0 to 99 leaves 0 to 9 and 20 to 99.
HRESULT CFreeSpaceTable::MarkUsed(std::uint32_t first, std::uint32_t last) {
  for (std::size_t i = 0; i < m_extents.size(); ++i) {
    const FreeExtent e = m_extents[i];
    if (first < e.first || last > e.last || first > last) continue;
    try {
      m_extents.erase(m_extents.begin() + static_cast<std::ptrdiff_t>(i));
      auto at = m_extents.begin() + static_cast<std::ptrdiff_t>(i);
      // The upper remainder goes in first and the lower one is then inserted before it, which
      // keeps the order. The iterator is taken from insert because the vector may have moved.
      if (last < e.last) at = m_extents.insert(at, {last + 1, e.last});
      if (first > e.first) m_extents.insert(at, {e.first, first - 1});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  RecLog().Print("*Err: overlapped used space at %d to %d\n", static_cast<int>(first), static_cast<int>(last));
  return KDVD_E_TABLE;
}

// Expects the runs in ascending order of first sector. A run that starts no later than the end of
// the one before is joined to it, since MarkUsed would reject shared sectors: first 10 length 5
// and first 12 length 10 are marked once, as 10 to 21. After a failure the remaining runs are
// still marked, and the first error is returned.
HRESULT CFreeSpaceTable::MarkRunsUsed(const std::vector<SectorRun>& runs) {
  HRESULT first = S_OK;
  std::size_t i = 0;
  while (i < runs.size()) {
    std::uint64_t start = runs[i].first;
    std::uint64_t end = start + runs[i].length;  // one past
    std::uint64_t previousFirst = start;
    std::uint64_t previousLength = runs[i].length;
    ++i;
    while (i < runs.size() && runs[i].first <= previousFirst + previousLength) {
      end = std::max<std::uint64_t>(end, std::uint64_t{runs[i].first} + runs[i].length);
      previousFirst = runs[i].first;
      previousLength = runs[i].length;
      ++i;
    }
    if (end == start) continue;
    const HRESULT hr = MarkUsed(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - 1));
    if (FAILED(hr) && first == S_OK) first = hr;
  }
  return first;
}

void CFreeSpaceTable::AlignToEccBlocks() {
  std::vector<FreeExtent> kept;
  for (const FreeExtent& e : m_extents) {
    // The start is rounded up and the end down to a multiple of 16: 5 to 1000 becomes 16 to 991.
    const std::uint64_t first = (std::uint64_t{e.first} + 15) / 16 * 16;
    const std::uint64_t end = (std::uint64_t{e.last} + 1) / 16 * 16;
    // An extent that ends before sector 15 contains no whole block from 0, and end - 1 would wrap.
    if (end == 0) continue;
    const std::uint64_t last = end - 1;
    // The first test keeps the unsigned subtraction from wrapping. As both ends are aligned, 256
    // sectors are dropped and 272 are the least that is kept.
    if (last > first && last - first > 256) {
      kept.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
    }
  }
  m_extents.swap(kept);
}

bool CFreeSpaceTable::FindFirstFit(std::uint32_t count, std::uint32_t* first, std::uint32_t* length) const {
  for (const FreeExtent& e : m_extents) {
    const std::uint32_t len = e.last - e.first + 1;
    if (len >= count) {
      if (first) *first = e.first;
      if (length) *length = len;
      return true;
    }
  }
  return false;
}

// An index past the end gives length 0. The looked count stops at the table size: with 5 extents,
// index 2 reports 3 and index 9 reports 5.
std::uint32_t CFreeSpaceTable::GetLength(std::size_t index, std::size_t* looked) const {
  if (looked) *looked = std::min(index + 1, m_extents.size());
  if (index >= m_extents.size()) return 0;
  return m_extents[index].last - m_extents[index].first + 1;
}

void CFreeSpaceTable::FindLargest(std::size_t* index, std::uint32_t* length) const {
  std::size_t best = 0;
  std::uint32_t bestLength = 0;
  for (std::size_t i = 0; i < m_extents.size(); ++i) {
    const std::uint32_t len = m_extents[i].last - m_extents[i].first + 1;
    // The strict comparison lets the earlier of two equal extents win; an empty table gives index
    // 0 and length 0.
    if (len > bestLength) {
      best = i;
      bestLength = len;
    }
  }
  if (index) *index = best;
  if (length) *length = bestLength;
}

void CFreeSpaceTable::Dump() {
  RecLog().Print("Dump CFreeSpaceTable, size = %d:\n", static_cast<int>(m_extents.size()));
  for (std::size_t i = 0; i < m_extents.size(); ++i) {
    RecLog().Print("%4d: %8u, %8u\n", static_cast<int>(i + 1), m_extents[i].first, m_extents[i].last);
  }
  // Afterwards nothing counts as free until Reset is called.
  m_extents.clear();
}

}  // namespace kdvdrec
