/*
 * A growable int array that keeps its elements in order and its unused slots at zero. InsertAt
 * enlarges the storage by kGrowBy when full, and RemoveAll gives it back.
 */
#include "appcommon/IntArrayEx.h"

#include <algorithm>

int CIntArrayEx::InsertAt(int index, int value) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || m_nCount < index) return -1;
  if (m_nCount == m_nCapacity) {
    const int capacity = m_nCapacity + kGrowBy;
    auto items = std::make_unique<int[]>(capacity);  // zero-filled
    std::copy(m_pItems.get(), m_pItems.get() + m_nCount, items.get());
    m_pItems = std::move(items);
    m_nCapacity = capacity;
  }
  // The ranges overlap, so the copy runs from the end: inserting 9 at 1 turns 1,2,3 into 1,9,2,3.
  std::copy_backward(m_pItems.get() + index, m_pItems.get() + m_nCount,
                     m_pItems.get() + m_nCount + 1);
  m_pItems[index] = value;
  ++m_nCount;
  return index;
}

int CIntArrayEx::Find(int value, int start) const {
  if (start < 0) start = 0;
  for (int i = start; i < m_nCount; ++i) {
    if (m_pItems[i] == value) return i;
  }
  return -1;
}

void CIntArrayEx::RemoveAt(int index) {
  if (index < 0 || index >= m_nCount) return;
  std::copy(m_pItems.get() + index + 1, m_pItems.get() + m_nCount, m_pItems.get() + index);
  --m_nCount;
  m_pItems[m_nCount] = 0;
}

void CIntArrayEx::RemoveAll() {
  m_pItems.reset();
  m_nCapacity = 0;
  m_nCount = 0;
}
