// The block list: a growable array of owned copies of memory blocks.

#include <cstdlib>
#include <cstring>

#include "KSSGifsa/KSSGifsa.h"

namespace {

// Both sizes have a floor, 16 items and a step of 8, so negative or zero arguments still give a
// usable list. calloc sets the count to 0.
CHUNKLIST* Create(INT_PTR capacity, INT_PTR growBy) {
  auto* list = static_cast<CHUNKLIST*>(std::calloc(1, sizeof(CHUNKLIST)));
  if (!list) return nullptr;
  list->dwCapacity = capacity > 16 ? static_cast<DWORD>(capacity) : 16;
  list->dwGrowBy = growBy > 8 ? static_cast<DWORD>(growBy) : 8;
  list->ppItems = static_cast<void**>(std::calloc(list->dwCapacity, sizeof(void*)));
  if (!list->ppItems) {
    std::free(list);
    return nullptr;
  }
  return list;
}

void Destroy(CHUNKLIST* list) {
  for (DWORD i = 0; i < list->dwCount; ++i) std::free(list->ppItems[i]);
  std::free(list->ppItems);
  std::free(list);
}

// Stores a copy of the bytes, so the caller keeps its own block. Returns 0 for an empty block or
// when memory runs out, with the stored items unchanged.
int Append(CHUNKLIST* list, INT_PTR size, const void* bytes) {
  if (size <= 0 || !bytes) return 0;
  if (list->dwCount == list->dwCapacity) {
    const DWORD capacity = list->dwCapacity + list->dwGrowBy;
    auto* items = static_cast<void**>(std::calloc(capacity, sizeof(void*)));
    // The old array is released only after the new one exists, so a failure here leaves the list
    // as it was.
    if (!items) return 0;
    std::memcpy(items, list->ppItems, list->dwCount * sizeof(void*));
    std::free(list->ppItems);
    list->ppItems = items;
    list->dwCapacity = capacity;
  }
  void* item = std::calloc(1, static_cast<size_t>(size));
  if (!item) return 0;
  std::memcpy(item, bytes, static_cast<size_t>(size));
  list->ppItems[list->dwCount++] = item;
  return 1;
}

}  // namespace

// CHUNK_CREATE ignores list and takes a and b as capacity and step; CHUNK_APPEND takes size and
// address.
extern "C" INT_PTR ChunkAction(CHUNKLIST* list, int op, INT_PTR a, INT_PTR b) {
  if (op == CHUNK_CREATE) return reinterpret_cast<INT_PTR>(Create(a, b));
  if (!list) return 0;
  switch (op) {
    case CHUNK_DESTROY:
      Destroy(list);
      return 0;
    case CHUNK_APPEND:
      return Append(list, a, reinterpret_cast<const void*>(b));
    case CHUNK_COUNT:
      return list->dwCount;
    case CHUNK_ITEM:
      // The pointer still belongs to the list and ends with CHUNK_DESTROY. Growth moves the
      // pointer array, not the items.
      return a >= 0 && static_cast<DWORD>(a) < list->dwCount
                 ? reinterpret_cast<INT_PTR>(list->ppItems[a])
                 : 0;
    default:
      return 0;
  }
}
