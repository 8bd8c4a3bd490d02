/*
 * Hands out zeroed blocks of fixed-size byte records and keeps them until they are released
 * together. The AllocRecords and AllocBytes methods pass a list, a record size and optional
 * defaults to Alloc, which checks the size, fills the records and stores the block. The caller
 * gets a raw pointer that the pool still owns, so it must not free it and must drop it before
 * ReleaseAll.
 */
#include "discplan/RecordPool.h"

#include <cstring>
#include <limits>
#include <new>

namespace discplan {

namespace {

// memcpy lets a value go to any offset of a byte record, without alignment or aliasing rules. The
// bytes are in host order.
void PutI32(BYTE* p, size_t at, int32_t v) { std::memcpy(p + at, &v, sizeof v); }
void PutI16(BYTE* p, size_t at, int16_t v) { std::memcpy(p + at, &v, sizeof v); }

// An empty reference to another navigation entry: int32 -1, int16 -1,
// int16 0.
void EmptyReference(BYTE* p, size_t at) {
  // The closing int16 0 is not written here; it comes from the zeroed block, so defaults must run
  // on fresh memory.
  PutI32(p, at, -1);
  PutI16(p, at + 4, -1);
}

void Defaults44(BYTE* r) {
  for (size_t at : {4u, 12u, 20u}) {
    PutI32(r, at, -1);
    PutI16(r, at + 4, -1);
  }
}
void Defaults8(BYTE* r) {
  PutI32(r, 0, -1);
  PutI16(r, 4, -1);
}
void Defaults56(BYTE* r) {
  for (size_t at : {8u, 16u, 24u}) {
    PutI32(r, at, -1);
    PutI16(r, at + 4, -1);
  }
}
void Defaults92(BYTE* r) {
  PutI32(r, 0, -1);
  PutI16(r, 4, -1);
  // The five references start at 16, 24, 32, 40 and 48 and end at byte 55, clear of the single
  // bytes set from 60 on.
  for (size_t k = 0; k < 5; ++k) EmptyReference(r, 16 + 8 * k);
  r[60] = 255;
  r[61] = 1;
  r[63] = 1;
}

}  // namespace

HRESULT KXRecordPool::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IKXRecordPool)) {
    *ppv = static_cast<IKXRecordPool*>(this);
    return S_OK;
  }
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Returns null for a count of zero or less, a size that overflows or a lack of memory. The
// recordSize must not be zero, because the overflow test divides by it.
BYTE* KXRecordPool::Alloc(Kind kind, size_t recordSize, LONG count, void (*defaults)(BYTE*)) {
  if (count <= 0) return nullptr;
  const size_t n = static_cast<size_t>(count);
  if (n > std::numeric_limits<size_t>::max() / recordSize) return nullptr;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[n * recordSize]());
  if (!block) return nullptr;
  if (defaults != nullptr) {
    for (size_t i = 0; i < n; ++i) defaults(block.get() + i * recordSize);
  }
  try {
    // The list may move its unique_ptrs as it grows, but the blocks stay put, so pointers given
    // out earlier remain valid. If push_back throws, the local unique_ptr still frees the block.
    blocks_[kind].push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return blocks_[kind].back().get();
}

BYTE* KXRecordPool::AllocBytes(LONG count) { return Alloc(kBytes, 1, count, nullptr); }
BYTE* KXRecordPool::AllocRecords32(LONG count) { return Alloc(k32, 32, count, nullptr); }
BYTE* KXRecordPool::AllocRecords44(LONG count) { return Alloc(k44, 44, count, Defaults44); }
BYTE* KXRecordPool::AllocRecords8(LONG count) { return Alloc(k8, 8, count, Defaults8); }
BYTE* KXRecordPool::AllocRecords56(LONG count) { return Alloc(k56, 56, count, Defaults56); }
BYTE* KXRecordPool::AllocRecords92(LONG count) { return Alloc(k92, 92, count, Defaults92); }
BYTE* KXRecordPool::AllocRecords8Zero(LONG count) { return Alloc(k8Zero, 8, count, nullptr); }
BYTE* KXRecordPool::AllocRecords68(LONG count) { return Alloc(k68, 68, count, nullptr); }
BYTE* KXRecordPool::AllocRecords64(LONG count) { return Alloc(k64, 64, count, nullptr); }
BYTE* KXRecordPool::AllocBytesB(LONG count) { return Alloc(kBytesB, 1, count, nullptr); }
BYTE* KXRecordPool::AllocRecords20(LONG count) { return Alloc(k20, 20, count, nullptr); }
BYTE* KXRecordPool::AllocRecords32B(LONG count) { return Alloc(k32B, 32, count, nullptr); }
BYTE* KXRecordPool::AllocRecords32C(LONG count) { return Alloc(k32C, 32, count, nullptr); }
BYTE* KXRecordPool::AllocRecords32D(LONG count) { return Alloc(k32D, 32, count, nullptr); }
BYTE* KXRecordPool::AllocRecords96(LONG count) { return Alloc(k96, 96, count, nullptr); }

void KXRecordPool::ReleaseAll() {
  for (auto& list : blocks_) list.clear();
}

size_t KXRecordPool::BlockCount(int operation) const {
  // Operation numbers start at 3: operation 3 reads list 0, while operation 2 gives -1 and so a
  // count of 0.
  const int kind = operation - 3;
  if (kind < 0 || kind >= kKinds) return 0;
  return blocks_[static_cast<size_t>(kind)].size();
}

KXRecordPool& TheRecordPool() {
  static KXRecordPool pool;
  return pool;
}

}  // namespace discplan
