/*
 * Joins three COM interfaces over one shared Drive into a single reference-counted object. The
 * views are members, not separate objects: they forward QueryInterface, AddRef and Release to the
 * owner, so a reference to a view keeps the whole device alive. Each view has its own open state,
 * and both can be open at once.
 */
#pragma once
// The COM object of one device: IBurnDevice on the object itself, and its
// source-drive and random-access views, each with a transfer buffer of its
// own, answered through QueryInterface.

#include <memory>
#include <vector>

#include "Drive.h"
#include "platform/ComObject.h"

namespace burnhub {

platform::ServerLock& ModuleLock();

// Must be created on the heap and released through its count, as COM objects are; the Drive itself
// is shared and can outlive it.
class BurnDevice final : public platform::ComObject<IBurnDevice> {
 public:
  explicit BurnDevice(std::shared_ptr<Drive> drive);
  ~BurnDevice() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetName(LPSTR name, LONG size) override;
  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override;
  HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) override;
  HRESULT Erase(DWORD fast, IKCDRProgress* progress) override;
  HRESULT Abort() override;
  HRESULT GetSpeeds(LONG* speeds, LONG capacity, LONG* count) override;
  HRESULT SetSpeed(LONG speed) override;

 private:
  // Reads the medium as user data or raw sectors and describes it as one data track. Data arrives
  // in the buffer that Open returned, which is valid until Close.
  class SourceView final : public IBurnSourceDrive {
   public:
    explicit SourceView(BurnDevice& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_.QueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT Open(DWORD reserved, BYTE** buffer, DWORD* bytes) override;
    HRESULT GetLastSector(DWORD* last) override;
    HRESULT ReadToc(DWORD* tracks, DWORD format, DWORD capacity, BYTE* entries, DWORD* filled) override;
    HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override { return owner_.GetMediaInfo(flags, capacity); }
    HRESULT GetName(LPSTR name, LONG size) override { return owner_.GetName(name, size); }
    HRESULT GetTrackInfo(DWORD reserved, DWORD track, BYTE* record) override;
    HRESULT Read(DWORD first, DWORD count, DWORD* read) override;
    HRESULT ReadRaw(DWORD reserved, DWORD first, DWORD count, DWORD* read) override;
    HRESULT Close() override;
    // Lets the owner's destructor see whether a hold is still to be lifted.
    bool IsOpen() const { return !buffer_.empty(); }

   private:
    BurnDevice& owner_;
    std::vector<BYTE> buffer_;
  };

  // Reads and writes sectors at given positions, on media that allow it. Open must come before
  // Read and Write, and ReleaseBuffer ends the use of the buffer.
  class RandomView final : public IBurnRandomAccess {
   public:
    explicit RandomView(BurnDevice& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_.QueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT Open(DWORD mode, BYTE** buffer, DWORD* capacity) override;
    HRESULT Read(DWORD first, DWORD count, DWORD* read) override;
    HRESULT Write(DWORD first, DWORD count) override;
    HRESULT Finish(DWORD flags) override;
    HRESULT GetCapacity(DWORD* sectors) override;
    HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override { return owner_.GetMediaInfo(flags, capacity); }
    // Succeeds without touching the drive, as does CloseSession; the finishing work goes through
    // Finish.
    HRESULT SyncCache() override { return S_OK; }
    HRESULT CloseSession() override { return S_OK; }
    HRESULT ReleaseBuffer() override;
    bool IsOpen() const { return !buffer_.empty(); }

   private:
    BurnDevice& owner_;
    std::vector<BYTE> buffer_;
  };

  // Declared before the views, so it is destroyed after them.
  std::shared_ptr<Drive> drive_;
  SourceView source_{*this};
  RandomView random_{*this};
};

}  // namespace burnhub
