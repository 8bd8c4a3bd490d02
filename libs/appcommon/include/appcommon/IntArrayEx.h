#pragma once
// A plain growable array of ints (lists of item indexes, command ids). The
// capacity grows in steps of 1000 and new slots are zero.

#include <memory>

class CIntArrayEx {
 public:
  CIntArrayEx() = default;
  ~CIntArrayEx() { RemoveAll(); }
  CIntArrayEx(const CIntArrayEx&) = delete;
  CIntArrayEx& operator=(const CIntArrayEx&) = delete;

  // Appends; answers the new item's index.
  int Add(int value) { return InsertAt(m_nCount, value); }
  // -1 when index is beyond the count; otherwise inserts and answers index.
  int InsertAt(int index, int value);
  // First item equal to value at or after start; -1 when none.
  int Find(int value, int start = 0) const;
  void RemoveAt(int index);
  void RemoveAll();

  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  // Item `index`; the caller keeps index below the count.
  int GetAt(int index) const { return m_pItems[index]; }
  void SetAt(int index, int value) { m_pItems[index] = value; }
  int operator[](int index) const { return m_pItems[index]; }

  static constexpr int kGrowBy = 1000;

 private:
  std::unique_ptr<int[]> m_pItems;
  int m_nCapacity = 0;
  int m_nCount = 0;
};
