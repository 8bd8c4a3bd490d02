#pragma once
// The items of a thumbnail strip: CViewItemEx carries the owner's identity
// of what it shows (a 16-byte data identifier and a free pointer), its label
// and selection and, unless the owner hands out pictures on demand, its own
// thumbnail buffers. CGenList is the list of item pointers in which items
// are kept and handed over in groups; it never holds one pointer twice.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "platform/Com.h"
#include "platform/Guid.h"
#include "platform/WinTypes.h"

// Buffer type bits of an item.
constexpr DWORD VI_BUFFER_OWN = 0;       // own display buffer, made once
constexpr DWORD VI_BUFFER_RESIZED = 1;   // own buffers, remade on a size change
constexpr DWORD VI_ASK_BUFFER = 2;       // the owner hands out the picture
constexpr DWORD VI_ASK_NAME = 4;         // the owner hands out the label

constexpr int VI_NAME_SIZE = 260;

// How an owner describes a new item and reads one back.
struct vitag_ {
  const GUID* pDataID;
  void* hBuffer;       // a buffer of the buffer library (the owner's)
  void* pAPData;
  DWORD dwBufferType;
  char szName[VI_NAME_SIZE];
};

class CLayoutBaseEx;

class CViewItemEx {
 public:
  virtual ~CViewItemEx();
  CViewItemEx& operator=(const CViewItemEx& other);

  // No copy is made: answers null.
  virtual CViewItemEx* Copy() const { return nullptr; }

  const GUID* GetDataID() const { return m_pDataID; }
  void SetDataID(const GUID* id) { m_pDataID = id; }
  // 1 when both identifiers exist and hold the same 16 bytes.
  int IsEqualDataID(const GUID* id) const;
  void* GetAPData() const { return m_pAPData; }
  void SetAPData(void* data) { m_pAPData = data; }

  void* GetBuffer() const { return m_display.GetBuffer(); }
  // Copies the caller's buffer (which stays the caller's) as the source and
  // fits a second copy into the size for display.
  int SetBuffer(void* buffer, SIZE size);

  DWORD GetBufferType() const { return m_dwBufferType; }
  void SetBufferType(DWORD type) { m_dwBufferType = type; }
  DWORD IsAskBuffer() const { return m_dwBufferType & VI_ASK_BUFFER; }
  DWORD IsAskName() const { return m_dwBufferType & VI_ASK_NAME; }

  const char* GetName() const { return m_szName; }
  // Copies the text (at most 259 characters are kept); null changes nothing.
  void SetName(const char* name);
  int IsSelected() const { return m_bSelected; }
  void SetSelected(int selected) { m_bSelected = selected; }
  void GetItemInfo(vitag_* info) const;

 protected:
  friend class CLayoutBaseEx;
  CViewItemEx() = default;
  explicit CViewItemEx(const GUID* id) : m_pDataID(id) {}
  // Remakes the display buffer for a new size (buffer type 1 only).
  int ResetCacheBuf(SIZE size);

 private:
  int m_bSelected = 0;
  void* m_pAPData = nullptr;
  CBuf m_display;
  CBuf m_source;
  const GUID* m_pDataID = nullptr;
  DWORD m_dwBufferType = VI_ASK_BUFFER;
  char m_szName[VI_NAME_SIZE] = {};
};

// A list of item pointers. Operations answer 0, E_FAIL for a refused
// request or E_OUTOFMEMORY; only the operations that say so delete items.
template <class T>
class CGenList {
 public:
  virtual ~CGenList() = default;

  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  void RemoveAll() { m_items.clear(); }

  virtual void RemoveAllAndDelete() {
    std::vector<T*> items;
    items.swap(m_items);
    for (T* item : items) delete item;
  }
  virtual int IndexOf(const T* item) const {
    if (!item) return -1;
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
  }
  virtual T* GetAt(int index) const { return GetAtIndex(index); }
  virtual T* GetAtIndex(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
  }
  virtual T* GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
  virtual T* GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }
  virtual T* GetNext(const T* item) const {
    const int i = IndexOf(item);
    return i < 0 ? nullptr : GetAtIndex(i + 1);
  }
  virtual T* GetPrev(const T* item) const {
    const int i = IndexOf(item);
    return i <= 0 ? nullptr : GetAtIndex(i - 1);
  }

  virtual HRESULT InsertListBefore(T* ref, const CGenList* list) {
    if (!list) return E_FAIL;
    for (T* item : list->m_items)
      if (HRESULT hr = InsertBefore(ref, item)) return hr;
    return 0;
  }
  virtual HRESULT InsertListBeforeAt(int index, const CGenList* list) {
    return InsertListBefore(GetAtIndex(index), list);
  }
  // Before the reference; at the head for a null or absent reference.
  virtual HRESULT InsertBefore(T* ref, T* item) {
    if (!item || IndexOf(item) >= 0) return E_FAIL;
    const int at = IndexOf(ref);
    m_items.insert(m_items.begin() + (at < 0 ? 0 : at), item);
    return 0;
  }
  virtual HRESULT InsertBeforeAt(int index, T* item) { return InsertBefore(GetAtIndex(index), item); }
  virtual HRESULT InsertListAfter(T* ref, const CGenList* list) {
    if (!list) return E_FAIL;
    for (auto it = list->m_items.rbegin(); it != list->m_items.rend(); ++it)
      if (HRESULT hr = InsertAfter(ref, *it)) return hr;
    return 0;
  }
  virtual HRESULT InsertListAfterAt(int index, const CGenList* list) {
    return InsertListAfter(GetAtIndex(index), list);
  }
  // After the reference; at the head for a null reference, at the tail for
  // one the list does not hold.
  virtual HRESULT InsertAfter(T* ref, T* item) {
    if (!item || IndexOf(item) >= 0) return E_FAIL;
    if (!ref) {
      m_items.insert(m_items.begin(), item);
      return 0;
    }
    const int at = IndexOf(ref);
    if (at < 0)
      m_items.push_back(item);
    else
      m_items.insert(m_items.begin() + at + 1, item);
    return 0;
  }
  virtual HRESULT InsertAfterAt(int index, T* item) { return InsertAfter(GetAtIndex(index), item); }
  virtual HRESULT Add(T* item, int atTail) {
    if (!item || IndexOf(item) >= 0) return E_FAIL;
    if (atTail)
      m_items.push_back(item);
    else
      m_items.insert(m_items.begin(), item);
    return 0;
  }
  virtual HRESULT Remove(T* item) {
    const int at = IndexOf(item);
    if (at < 0) return E_FAIL;
    m_items.erase(m_items.begin() + at);
    return 0;
  }
  virtual HRESULT RemoveAndDelete(T* item) {
    if (Remove(item)) return E_FAIL;
    delete item;
    return 0;
  }
  virtual HRESULT MoveListBefore(T* ref, const CGenList* list) {
    if (!list) return E_FAIL;
    const std::vector<T*> items = list->m_items;
    for (T* item : items)
      if (HRESULT hr = MoveBefore(ref, item)) return hr;
    return 0;
  }
  virtual HRESULT MoveListBeforeAt(int index, const CGenList* list) {
    return MoveListBefore(GetAtIndex(index), list);
  }
  virtual HRESULT MoveBefore(T* ref, T* item) {
    if ((ref && IndexOf(ref) < 0) || IndexOf(item) < 0) return E_FAIL;
    if (ref == item) return 0;
    Remove(item);
    return InsertBefore(ref, item);
  }
  virtual HRESULT MoveBeforeAt(int index, T* item) { return MoveBefore(GetAtIndex(index), item); }
  virtual HRESULT MoveListAfter(T* ref, const CGenList* list) {
    if (!list) return E_FAIL;
    const std::vector<T*> items = list->m_items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (HRESULT hr = MoveAfter(ref, *it)) return hr;
    return 0;
  }
  virtual HRESULT MoveListAfterAt(int index, const CGenList* list) {
    return MoveListAfter(GetAtIndex(index), list);
  }
  virtual HRESULT MoveAfter(T* ref, T* item) {
    if (IndexOf(ref) < 0 || IndexOf(item) < 0) return E_FAIL;
    if (ref == item) return 0;
    Remove(item);
    return InsertAfter(ref, item);
  }
  virtual HRESULT MoveAfterAt(int index, T* item) { return MoveAfter(GetAtIndex(index), item); }

  // Empties the target (deleting its items) and appends a copy of every
  // item; an item that gives no copy empties the target again and fails.
  virtual HRESULT CopyTo(CGenList* target) const {
    // Emptying this list into itself would delete the items it copies.
    if (!target || target == this) return E_FAIL;
    target->RemoveAllAndDelete();
    for (T* item : m_items) {
      T* copy = item->Copy();
      if (!copy) {
        target->RemoveAllAndDelete();
        return E_FAIL;
      }
      target->m_items.push_back(copy);
    }
    return 0;
  }
  // A new list with a copy of every item; null when an item gives no copy.
  virtual CGenList* Clone() const {
    auto* list = new CGenList;
    if (CopyTo(list) != 0) {
      delete list;
      return nullptr;
    }
    return list;
  }
  // Empties the target (deleting its items) and appends these pointers. An
  // item that both lists hold is kept, so that neither list is left with a
  // deleted item.
  virtual HRESULT CopyPointersTo(CGenList* target) const {
    if (!target) return E_FAIL;
    if (target == this) return 0;
    std::vector<T*> old;
    old.swap(target->m_items);
    for (T* item : old)
      if (IndexOf(item) < 0) delete item;
    target->m_items = m_items;
    return 0;
  }

 private:
  std::vector<T*> m_items;
};
