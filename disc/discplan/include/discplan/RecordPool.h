#pragma once
// The navigation record pool: zero-filled arrays of fixed-size navigation
// records with each kind's default fields, all kept until the pool is
// released as a whole. The module's one pool lives as long as the module.

#include <array>
#include <memory>
#include <vector>

#include "platform/Com.h"

namespace discplan {

constexpr IID IID_IKXRecordPool = platform::GuidFromText("{C4701F2C-6182-41CA-B81C-2D18FC97DA01}");

struct IKXRecordPool : IUnknown {
  // Each returns the first record of `count` new records, or null when
  // `count` <= 0 or memory is exhausted.
  virtual BYTE* AllocBytes(LONG count) = 0;
  virtual BYTE* AllocRecords32(LONG count) = 0;
  virtual BYTE* AllocRecords44(LONG count) = 0;
  virtual BYTE* AllocRecords8(LONG count) = 0;
  virtual BYTE* AllocRecords56(LONG count) = 0;
  virtual BYTE* AllocRecords92(LONG count) = 0;
  virtual BYTE* AllocRecords8Zero(LONG count) = 0;
  virtual BYTE* AllocRecords68(LONG count) = 0;
  virtual BYTE* AllocRecords64(LONG count) = 0;
  virtual BYTE* AllocBytesB(LONG count) = 0;
  virtual BYTE* AllocRecords20(LONG count) = 0;
  virtual BYTE* AllocRecords32B(LONG count) = 0;
  virtual BYTE* AllocRecords32C(LONG count) = 0;
  virtual BYTE* AllocRecords32D(LONG count) = 0;
  virtual BYTE* AllocRecords96(LONG count) = 0;

 protected:
  ~IKXRecordPool() = default;
};

class KXRecordPool final : public IKXRecordPool {
 public:
  KXRecordPool() = default;
  ~KXRecordPool() { ReleaseAll(); }
  KXRecordPool(const KXRecordPool&) = delete;
  KXRecordPool& operator=(const KXRecordPool&) = delete;

  // The pool is not freed through its count; the singleton answers its own
  // id without counting.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override { return static_cast<ULONG>(--refs_); }

  BYTE* AllocBytes(LONG count) override;
  BYTE* AllocRecords32(LONG count) override;
  BYTE* AllocRecords44(LONG count) override;
  BYTE* AllocRecords8(LONG count) override;
  BYTE* AllocRecords56(LONG count) override;
  BYTE* AllocRecords92(LONG count) override;
  BYTE* AllocRecords8Zero(LONG count) override;
  BYTE* AllocRecords68(LONG count) override;
  BYTE* AllocRecords64(LONG count) override;
  BYTE* AllocBytesB(LONG count) override;
  BYTE* AllocRecords20(LONG count) override;
  BYTE* AllocRecords32B(LONG count) override;
  BYTE* AllocRecords32C(LONG count) override;
  BYTE* AllocRecords32D(LONG count) override;
  BYTE* AllocRecords96(LONG count) override;

  // Frees every block of every kind.
  void ReleaseAll();
  // Blocks held for one kind (its operation number 3-17), for checks.
  size_t BlockCount(int operation) const;

 private:
  enum Kind { kBytes, k32, k44, k8, k56, k92, k8Zero, k68, k64, kBytesB, k20, k32B, k32C, k32D, k96, kKinds };
  BYTE* Alloc(Kind kind, size_t recordSize, LONG count, void (*defaults)(BYTE*));
  std::array<std::vector<std::unique_ptr<BYTE[]>>, kKinds> blocks_;
  long refs_ = 0;
};

// The module's pool.
KXRecordPool& TheRecordPool();

}  // namespace discplan
