#pragma once
// A cache of data items of any size in fixed-size blocks: first blocks in
// memory, then blocks in a cache file that lives as long as the cache. Items
// belong to cache types that the caller registers and are found by type and
// key; when the cache is full the oldest items of unlocked types are cached
// out and the type's owner is told through its callback.
//
// Every call answers 1 for success and 0 for failure (a null handle fails);
// failures are recorded in the common library's error record: 1001 memory,
// 2000 the cache file, 3200 an argument outside the contract (block size 0,
// type id 0, an item index that names no item).

#include <cstdint>

#include "platform/WinTypes.h"

struct KkCache;
using HKKCACHE = KkCache*;

// Aging of items (the item with the highest age is cached out first).
constexpr DWORD KK_AGE_ON_INSERT = 1;  // a stored item is the youngest, the others age by one
constexpr DWORD KK_AGE_ON_ACCESS = 2;  // so is an item read
constexpr DWORD KK_AGE_GIVEN = 3;      // ages stay those given with the items
constexpr DWORD KK_AGE_MAX = 65535;

// Kinds of cache types.
constexpr DWORD KK_KIND_RECORD = 1;  // keys are records of the type's size, compared by its callback
                                     // (any other kind: keys are pointer values)

// Commands of a type's callback.
enum : int {
  KK_CMD_COMPARE = 1,   // record: stored key, value: the key asked for; *out = nonzero when equal
  KK_CMD_RELEASE = 2,   // record: the stored key being released
  KK_CMD_ENUM = 3,      // record: a slot of the type's store (all bytes 0 when empty)
  KK_CMD_CACHEOUT = 4,  // record: the key of the item being cached out, value: its item index
  KK_CMD_KEEP = 5,      // record: pointer to the item index; set *out nonzero to keep the item
  KK_CMD_PREVIEW = 6,   // record: the stored key whose preview is asked for
};
using KK_CALLBACK = void (*)(int command, void* record, intptr_t value, int* out);

struct DSCACHE {
  DWORD memoryBytes;
  DWORD diskBytes;    // lowered to the free space of the cache file's folder
  DWORD blockSize;    // above 0
  const char* path;   // the cache file (needed only with disk bytes)
  DWORD agingMode;    // KK_AGE_*
};

struct DSCACHETYPE {
  DWORD typeId;  // not 0
  DWORD kind;
  DWORD itemSize;  // key record size of KK_KIND_RECORD (nonzero)
  KK_CALLBACK callback;  // required for KK_KIND_RECORD
};

struct DSCACHEITEM {
  DWORD typeId;
  const void* key;   // record kinds: the key record (copied); others: the key itself
  const void* data;
  DWORD size;
  DWORD age;         // initial age
};

extern "C" {
int kkInit();
int kkUninit();
int kkBegin(HKKCACHE* cache, const DSCACHE* settings);
int kkEnd(HKKCACHE cache);
int kkResetSize(HKKCACHE cache, const DSCACHE* settings);
int kkGetFreeSpace(HKKCACHE cache, int* bytes);
int kkAddCacheType(HKKCACHE cache, const DSCACHETYPE* type);
int kkLockCache(HKKCACHE cache, DWORD typeId);
int kkUnlockCache(HKKCACHE cache, DWORD typeId);
// Stores an item (replacing one of the same type and key in its table entry);
// *index (may be null) receives the item's index.
int kkSetData(HKKCACHE cache, const DSCACHEITEM* item, int* index);
// Copies the item's data into `buffer`, which must hold kkGetDataSize bytes.
// With *index >= 0 the item is taken by index, else searched by type and key
// and its index (-1 when none) given back. An item that is not there answers
// 1 with size 0.
int kkGetData(HKKCACHE cache, DWORD typeId, const void* key, void* buffer, DWORD* size, int* index);
int kkGetDataSize(HKKCACHE cache, DWORD typeId, const void* key, DWORD* size, int* index);
// Removes one item (by index, else by type and key); with neither, every
// item of the type.
int kkRemoveData(HKKCACHE cache, DWORD typeId, const void* key, int* index);
int kkEnumData(HKKCACHE cache, DWORD typeId);
int kkDoCacheOut(HKKCACHE cache, DWORD bytes);
int kkClearPreviewData(HKKCACHE cache, int index);
}
