// The block cache: a block map over a memory area and a cache file, type
// stores of keys, and an item table that ties a key to its chain of blocks.

#include "kkMgr/kkMgr.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "k32Comm/ErrorRecord.h"

namespace {

// The source number names the part that failed, and the place number passed with it is unique
// within that source, so the pair leads to one failing return.
constexpr int kSrcCache = 19171;
constexpr int kSrcTypeStore = 19172;
constexpr int kSrcBlockStore = 19173;
constexpr int kSrcCreate = 19174;
constexpr int kErrMemory = 1001;
constexpr int kErrFile = 2000;
constexpr int kErrArgument = 3200;
// Marks an unused map entry, and also the empty chain of an item that has no data.
constexpr int32_t kFreeBlock = -1;
constexpr int kGrowBy = 10;

// The 0 turns into false in the bool methods, so they and the exported calls can both return Fail
// directly.
int Fail(int code, int source, int place) {
  c32SetDLLErrInfo(nullptr, code, 0, source, place, 0);
  return 0;
}

// Keys lie in equal slots in one byte vector. Growing it moves the bytes, so items remember slot
// numbers and not pointers. itemSize must be nonzero before Capacity is called, as it divides by
// it.
struct TypeStore {
  DWORD id = 0;
  bool locked = false;
  DWORD kind = 0;
  size_t itemSize = 0;
  KK_CALLBACK callback = nullptr;
  std::vector<uint8_t> slots;  // capacity x item size
  int used = 0;

  bool IsRecord() const { return kind == KK_KIND_RECORD; }
  size_t Capacity() const { return slots.size() / itemSize; }
  uint8_t* Slot(size_t i) { return slots.data() + i * itemSize; }
  // Zero bytes are the only mark of a free slot, which is why ReleaseSlot clears the slot.
  bool SlotFree(size_t i) {
    const uint8_t* s = Slot(i);
    return std::all_of(s, s + itemSize, [](uint8_t b) { return b == 0; });
  }
  // The key as the callback sees it: the record, or the pointer value.
  void* KeyOf(size_t i) {
    if (IsRecord()) return Slot(i);
    void* p;
    std::memcpy(&p, Slot(i), sizeof p);
    return p;
  }
  void Call(int command, void* record, intptr_t value, int* out) {
    // A type without a callback leaves *out at the caller's starting value, so KEEP then reads as
    // "do not keep".
    if (callback) callback(command, record, value, out);
  }
};

// The position in the item table is the index callers hold. Entries are cleared in place and not
// erased, so other items' indexes stay good.
struct Item {
  DWORD typeId = 0;  // 0: free entry
  size_t slot = 0;
  DWORD age = 0;
  DWORD size = 0;
  int32_t first = kFreeBlock;
};

}  // namespace

struct KkCache {
  // Callbacks run while this is held; being recursive, it lets one call back in on the same thread
  // without deadlock.
  std::recursive_mutex lock;
  DWORD agingMode = 0;
  // Block store.
  uint64_t blockSize = 0;
  // Blocks are numbered through both areas, memory first. With 2 memory blocks of 4096 bytes,
  // block 5 lies in the file at (5 - 2) * 4096 = 12288.
  uint64_t memBlocks = 0, diskBlocks = 0, usedBlocks = 0;
  // An entry holds the number of the next block, its own number at the end of a chain, or
  // kFreeBlock. A chain 0, 1, 3 reads map[0] = 1, map[1] = 3, map[3] = 3.
  std::vector<int32_t> map;
  std::vector<uint8_t> memory;
  int fd = -1;
  std::string path;
  // Types and items.
  std::vector<TypeStore> types;
  std::vector<Item> items;
  int itemCount = 0;

  uint64_t Total() const { return memBlocks + diskBlocks; }
  uint64_t FreeBytes() const { return (Total() - usedBlocks) * blockSize; }
  // The pointer goes stale when a type is added, because the vector may move.
  TypeStore* FindType(DWORD id) {
    for (TypeStore& t : types)
      if (t.id == id) return &t;
    return nullptr;
  }
  bool ValidIndex(int index) const {
    return index >= 0 && index < static_cast<int>(items.size()) && items[index].typeId != 0;
  }

  int FindItem(DWORD typeId, const void* key);
  void Age(int touched);
  bool PutKey(TypeStore& t, const void* key, size_t& slot);
  void ReleaseSlot(TypeStore& t, size_t slot, bool notify);
  void FreeBlocks(int32_t first);
  bool WriteBlocks(const uint8_t* data, DWORD size, int32_t& first);
  bool ReadBlocks(const Item& item, uint8_t* out);
  void RemoveItem(int index);
  bool CacheOut(uint64_t wanted);
  int Locate(DWORD typeId, const void* key, int* index);
};

// A linear search in which the first match wins; an unknown type gives -1 like a missing key.
// Record keys are judged by the callback, other keys by pointer value without being dereferenced.
int KkCache::FindItem(DWORD typeId, const void* key) {
  TypeStore* t = FindType(typeId);
  if (!t) return -1;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].typeId != typeId) continue;
    if (t->IsRecord()) {
      int equal = 0;
      t->Call(KK_CMD_COMPARE, t->Slot(items[i].slot), reinterpret_cast<intptr_t>(key), &equal);
      if (equal) return static_cast<int>(i);
    } else if (t->KeyOf(items[i].slot) == key) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The touched item becomes 1 and the others grow by one up to KK_AGE_MAX: ages 1, 4, 7 become 2,
// 1, 8 when the second is touched. In other aging modes nothing changes.
void KkCache::Age(int touched) {
  if (agingMode != KK_AGE_ON_INSERT && agingMode != KK_AGE_ON_ACCESS) return;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].typeId == 0) continue;
    if (static_cast<int>(i) == touched)
      items[i].age = 1;
    else if (items[i].age < KK_AGE_MAX)
      ++items[i].age;
  }
}

bool KkCache::PutKey(TypeStore& t, const void* key, size_t& slot) {
  size_t i = 0;
  while (i < t.Capacity() && !t.SlotFree(i)) ++i;
  if (i == t.Capacity()) {
    try {
      // The new slots are zeroed and thus free, and i, the old capacity, is the first of them.
      t.slots.resize(t.slots.size() + kGrowBy * t.itemSize, 0);
    } catch (const std::bad_alloc&) {
      return Fail(kErrMemory, kSrcTypeStore, 1);
    }
  }
  if (t.IsRecord())
    std::memcpy(t.Slot(i), key, t.itemSize);
  else
    std::memcpy(t.Slot(i), &key, sizeof key);
  ++t.used;
  slot = i;
  return true;
}

// The callback must run before the slot is cleared, since it reads the stored record. notify is
// false when a store is rolled back before its item reached the table.
void KkCache::ReleaseSlot(TypeStore& t, size_t slot, bool notify) {
  if (notify && t.IsRecord()) t.Call(KK_CMD_RELEASE, t.Slot(slot), 0, nullptr);
  std::memset(t.Slot(slot), 0, t.itemSize);
  --t.used;
}

void KkCache::FreeBlocks(int32_t first) {
  int32_t b = first;
  while (b != kFreeBlock) {
    // The next number has to be read before the entry is overwritten. A block that names itself
    // ends the chain.
    const int32_t next = map[b];
    map[b] = kFreeBlock;
    --usedBlocks;
    if (next == b) break;
    b = next;
  }
}

// Takes the lowest free blocks, which need not be neighbours. With 4096-byte blocks, 10000 bytes
// are written as 4096, 4096 and 1808. Size 0 succeeds with an empty chain.
bool KkCache::WriteBlocks(const uint8_t* data, DWORD size, int32_t& first) {
  first = kFreeBlock;
  int32_t prev = kFreeBlock;
  uint64_t done = 0;
  // The search goes on from the last block taken, as all blocks below it are in use.
  size_t search = 0;
  while (done < size) {
    while (search < map.size() && map[search] != kFreeBlock) ++search;
    if (search == map.size()) {
      FreeBlocks(first);
      first = kFreeBlock;
      return Fail(kErrMemory, kSrcBlockStore, 2);
    }
    const auto b = static_cast<int32_t>(search);
    const uint64_t n = std::min<uint64_t>(blockSize, size - done);
    bool ok = true;
    if (static_cast<uint64_t>(b) < memBlocks) {
      std::memcpy(memory.data() + b * blockSize, data + done, n);
    } else {
      const auto at = static_cast<off_t>((b - memBlocks) * blockSize);
      ok = pwrite(fd, data + done, n, at) == static_cast<ssize_t>(n);
    }
    if (!ok) {
      // The item would be stored with a hole: give back what it took.
      FreeBlocks(first);
      first = kFreeBlock;
      return Fail(kErrFile, kSrcBlockStore, 3);
    }
    // A block is marked after its data is written, so a failed write leaves it free. Ending the
    // chain at each step means FreeBlocks can undo it at any point.
    map[b] = b;  // the last block points to itself
    ++usedBlocks;
    if (prev == kFreeBlock)
      first = b;
    else
      map[prev] = b;
    prev = b;
    done += n;
  }
  return true;
}

bool KkCache::ReadBlocks(const Item& item, uint8_t* out) {
  int32_t b = item.first;
  uint64_t done = 0;
  while (done < item.size && b != kFreeBlock) {
    const uint64_t n = std::min<uint64_t>(blockSize, item.size - done);
    if (static_cast<uint64_t>(b) < memBlocks) {
      std::memcpy(out + done, memory.data() + b * blockSize, n);
    } else {
      const auto at = static_cast<off_t>((b - memBlocks) * blockSize);
      if (pread(fd, out + done, n, at) != static_cast<ssize_t>(n)) return Fail(kErrFile, kSrcBlockStore, 4);
    }
    done += n;
    if (map[b] == b) break;
    b = map[b];
  }
  // A chain that ends before the item's size is an error; the buffer may then be partly filled.
  return done == item.size ? true : Fail(kErrFile, kSrcBlockStore, 5);
}

void KkCache::RemoveItem(int index) {
  Item& it = items[index];
  if (TypeStore* t = FindType(it.typeId)) ReleaseSlot(*t, it.slot, true);
  FreeBlocks(it.first);
  it = Item{};
  --itemCount;
}

// Takes out one item at a time, the oldest first, until the total free space reaches the amount
// wanted; space already free counts. On false, the items already taken out stay out.
bool KkCache::CacheOut(uint64_t wanted) {
  while (FreeBytes() < wanted) {
    int chosen = -1;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.typeId == 0) continue;
      TypeStore* t = FindType(it.typeId);
      if (!t || t->locked) continue;
      int keep = 0;
      int index = static_cast<int>(i);
      // Asked again in each round and for each item of an unlocked type, so the callback may be
      // called many times for one item.
      t->Call(KK_CMD_KEEP, &index, 0, &keep);
      if (keep) continue;
      // The strict comparison gives ties to the lowest index: of ages 3, 9, 9 the second item
      // goes.
      if (chosen < 0 || it.age > items[chosen].age) chosen = static_cast<int>(i);
    }
    if (chosen < 0) return false;
    Item& it = items[chosen];
    TypeStore* t = FindType(it.typeId);
    FreeBlocks(it.first);
    // The owner hears of the cache-out while the key is still in its slot; for record kinds the
    // release follows.
    t->Call(KK_CMD_CACHEOUT, t->KeyOf(it.slot), chosen, nullptr);
    ReleaseSlot(*t, it.slot, true);
    it = Item{};
    --itemCount;
  }
  return true;
}

// The item asked for: by index when one >= 0 is given, else by type and key
// (the found index, or -1, given back). -2 for an index that names no item.
int KkCache::Locate(DWORD typeId, const void* key, int* index) {
  // A given index wins, and type and key are then not looked at. Callers turn -2 into an argument
  // error, while -1 only means the item is not there.
  if (index && *index >= 0) return ValidIndex(*index) ? *index : -2;
  const int found = FindItem(typeId, key);
  if (index) *index = found;
  return found;
}

extern "C" {

int kkInit() { return 1; }
int kkUninit() { return 1; }

// The handle stays null until everything is set up; each failure after the allocation deletes the
// half-built cache.
int kkBegin(HKKCACHE* cache, const DSCACHE* s) {
  if (!cache) return 0;
  *cache = nullptr;
  if (!s || s->blockSize == 0) return Fail(kErrArgument, kSrcCreate, 1);
  auto* c = new (std::nothrow) KkCache;
  if (!c) return Fail(kErrMemory, kSrcCreate, 2);
  uint64_t disk = s->diskBytes;
  if (disk > 0) {
    if (!s->path || !*s->path) {
      // Without a path the cache runs in memory alone.
      disk = 0;
    } else {
      std::filesystem::path folder = std::filesystem::path(s->path).parent_path();
      // A bare file name has no parent path; it belongs to the current folder.
      if (folder.empty()) folder = ".";
      struct statvfs vfs{};
      if (statvfs(folder.c_str(), &vfs) == 0) {
        const uint64_t avail = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        if (avail <= disk) disk = avail;
      }
    }
  }
  c->agingMode = s->agingMode;
  c->blockSize = s->blockSize;
  // Bytes that do not fill a block are left out: 1000000 bytes in 4096-byte blocks give 244
  // blocks.
  c->memBlocks = s->memoryBytes / c->blockSize;
  c->diskBlocks = disk / c->blockSize;
  // Block numbers are 32-bit map entries.
  if (c->Total() == 0 || c->Total() > INT32_MAX) {
    delete c;
    return Fail(kErrArgument, kSrcCreate, 3);
  }
  try {
    c->map.assign(c->Total(), kFreeBlock);
    c->memory.resize(c->memBlocks * c->blockSize);
  } catch (const std::bad_alloc&) {
    delete c;
    return Fail(kErrMemory, kSrcBlockStore, 6);
  }
  if (c->diskBlocks > 0) {
    c->path = s->path;
    c->fd = open(s->path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Setting the full length now lets blocks be written at any offset in any order.
    if (c->fd < 0 || ftruncate(c->fd, static_cast<off_t>(disk)) != 0) {
      if (c->fd >= 0) {
        close(c->fd);
        unlink(s->path);
      }
      delete c;
      return Fail(kErrFile, kSrcBlockStore, 7);
    }
  }
  *cache = c;
  return 1;
}

int kkEnd(HKKCACHE c) {
  if (!c) return 0;
  // Removing items one by one sends the release for each record key, so the callbacks must still
  // be usable here. The handle is dead afterwards.
  for (size_t i = 0; i < c->items.size(); ++i)
    if (c->items[i].typeId != 0) c->RemoveItem(static_cast<int>(i));
  if (c->fd >= 0) {
    if (ftruncate(c->fd, 0) != 0) { /* deleted below either way */ }
    close(c->fd);
    unlink(c->path.c_str());
  }
  delete c;
  return 1;
}

int kkResetSize(HKKCACHE c, const DSCACHE*) { return c ? 1 : 0; }

int kkGetFreeSpace(HKKCACHE c, int* bytes) {
  if (!c || !bytes) return 0;
  *bytes = static_cast<int>(std::min<uint64_t>(c->FreeBytes(), INT_MAX));
  return 1;
}

int kkAddCacheType(HKKCACHE c, const DSCACHETYPE* type) {
  if (!c || !type) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  if (type->typeId == 0) return Fail(kErrArgument, kSrcCache, 1);
  // Registering a known id again succeeds and leaves the first registration as it was.
  if (c->FindType(type->typeId)) return 1;
  TypeStore t;
  t.id = type->typeId;
  t.kind = type->kind;
  t.callback = type->callback;
  if (t.IsRecord()) {
    if (type->itemSize == 0 || !type->callback) return Fail(kErrArgument, kSrcCache, 2);
    t.itemSize = type->itemSize;
  } else {
    // Other kinds store the pointer value, so the caller's itemSize is not used.
    t.itemSize = sizeof(void*);
  }
  try {
    t.slots.assign(kGrowBy * t.itemSize, 0);
    c->types.push_back(std::move(t));
  } catch (const std::bad_alloc&) {
    return Fail(kErrMemory, kSrcTypeStore, 3);
  }
  return 1;
}

int kkLockCache(HKKCACHE c, DWORD typeId) {
  if (!c) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  // Locking only shields the type from CacheOut; its items can still be replaced or removed.
  if (TypeStore* t = c->FindType(typeId)) t->locked = true;
  return 1;
}

int kkUnlockCache(HKKCACHE c, DWORD typeId) {
  if (!c) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  TypeStore* t = c->FindType(typeId);
  if (!t) return 0;
  t->locked = false;
  return 1;
}

int kkSetData(HKKCACHE c, const DSCACHEITEM* item, int* index) {
  if (!c || !item) return 0;
  int reuse = -1;
  {
    std::lock_guard<std::recursive_mutex> hold(c->lock);
    reuse = c->FindItem(item->typeId, item->key);
    // The old item goes first, so its blocks are free for the new data and its index can be used
    // again.
    if (reuse >= 0) c->RemoveItem(reuse);
  }
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  TypeStore* t = c->FindType(item->typeId);
  if (!t) return Fail(kErrArgument, kSrcCache, 4);
  if (!item->data && item->size > 0) return Fail(kErrArgument, kSrcCache, 5);
  size_t slot = 0;
  if (!c->PutKey(*t, item->key, slot)) return 0;
  // Caching out may move other types' stores; look ours up again after it.
  const DWORD typeId = t->id;
  // Free space comes in whole blocks, so enough bytes also means enough blocks: 5000 bytes with
  // 4096-byte blocks need 8192 free.
  if (c->FreeBytes() < item->size && !c->CacheOut(item->size)) {
    c->ReleaseSlot(*c->FindType(typeId), slot, false);
    return Fail(kErrMemory, kSrcBlockStore, 8);
  }
  int32_t first = kFreeBlock;
  if (!c->WriteBlocks(static_cast<const uint8_t*>(item->data), item->size, first)) {
    c->ReleaseSlot(*c->FindType(typeId), slot, false);
    return 0;
  }
  // A replaced item keeps its index; otherwise the first free entry is taken. When there is none,
  // the table grows by ten and the old size is the first new index.
  int at = reuse;
  if (at < 0) {
    for (size_t i = 0; i < c->items.size() && at < 0; ++i)
      if (c->items[i].typeId == 0) at = static_cast<int>(i);
    if (at < 0) {
      at = static_cast<int>(c->items.size());
      try {
        c->items.resize(c->items.size() + kGrowBy);
      } catch (const std::bad_alloc&) {
        c->FreeBlocks(first);
        c->ReleaseSlot(*c->FindType(typeId), slot, false);
        return Fail(kErrMemory, kSrcCache, 6);
      }
    }
  }
  c->items[at] = Item{typeId, slot, std::min(item->age, KK_AGE_MAX), item->size, first};
  ++c->itemCount;
  // In the insert and access modes this sets the new item's age to 1, so the given age lasts only
  // in the other modes.
  c->Age(at);
  if (index) *index = at;
  return 1;
}

int kkGetData(HKKCACHE c, DWORD typeId, const void* key, void* buffer, DWORD* size, int* index) {
  if (!c || !size) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  const int at = c->Locate(typeId, key, index);
  if (at == -2) return Fail(kErrArgument, kSrcCache, 7);
  *size = 0;
  if (at < 0) return 1;
  const Item& it = c->items[at];
  // An empty item needs no buffer. If the read fails, *size stays 0.
  if (it.size > 0 && (!buffer || !c->ReadBlocks(it, static_cast<uint8_t*>(buffer)))) return 0;
  *size = it.size;
  if (c->agingMode == KK_AGE_ON_ACCESS) c->Age(at);
  return 1;
}

// Asking for the size does not count as an access, so ages stay as they are.
int kkGetDataSize(HKKCACHE c, DWORD typeId, const void* key, DWORD* size, int* index) {
  if (!c || !size) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  const int at = c->Locate(typeId, key, index);
  if (at == -2) return Fail(kErrArgument, kSrcCache, 8);
  *size = at >= 0 ? c->items[at].size : 0;
  return 1;
}

int kkRemoveData(HKKCACHE c, DWORD typeId, const void* key, int* index) {
  if (!c) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  // Without a key, an index pointer holding a negative value also means the whole type.
  if (!key && !(index && *index >= 0)) {
    for (size_t i = 0; i < c->items.size(); ++i)
      if (c->items[i].typeId == typeId) c->RemoveItem(static_cast<int>(i));
    return 1;
  }
  const int at = c->Locate(typeId, key, index);
  if (at == -2) return Fail(kErrArgument, kSrcCache, 9);
  if (at >= 0) c->RemoveItem(at);
  return 1;
}

int kkEnumData(HKKCACHE c, DWORD typeId) {
  if (!c) return 0;
  std::lock_guard<std::recursive_mutex> hold(c->lock);
  TypeStore* t = c->FindType(typeId);
  if (!t) return 0;
  // Empty slots are passed too, so the callback must recognise a record of zeros. Other kinds
  // succeed without a call.
  if (t->IsRecord())
    for (size_t i = 0; i < t->Capacity(); ++i) t->Call(KK_CMD_ENUM, t->Slot(i), 0, nullptr);
  return 1;
}

int kkDoCacheOut(HKKCACHE c, DWORD bytes) {
  if (!c) return 0;
  return c->CacheOut(bytes) ? 1 : 0;
}

int kkClearPreviewData(HKKCACHE c, int index) {
  if (!c) return 0;
  if (!c->ValidIndex(index)) return Fail(kErrArgument, kSrcCache, 10);
  TypeStore* t = c->FindType(c->items[index].typeId);
  if (!t) return 0;
  // The cache itself changes nothing; the type's owner acts on the preview, and without a callback
  // the call still answers 1.
  t->Call(KK_CMD_PREVIEW, t->KeyOf(c->items[index].slot), 0, nullptr);
  return 1;
}
}
