#include "SectorFeed.h"

#include <algorithm>
#include <vector>

namespace burnhub {

namespace {
constexpr DWORD kRun = 32;  // sectors asked of the source at a time
}

HRESULT PrepareSource(ISectorSource* source, SourceShape* shape) {
  if (source == nullptr) return E_POINTER;
  HRESULT hr = source->Prepare();
  if (FAILED(hr)) return hr;
  hr = source->GetSectorCount(&shape->sectors);
  if (FAILED(hr)) return hr;
  hr = source->GetSectorMode(&shape->mode);
  if (FAILED(hr)) return hr;
  if (shape->mode > 1) return BURN_E_BADSOURCE;
  shape->sectorSize = shape->mode == 1 ? kRawSector : kUserSector;
  if (shape->sectors == 0) return BURN_E_SHORTSOURCE;
  return S_OK;
}

HRESULT FeedSource(ISectorSource* source, const SourceShape& shape, IKCDRProgress* progress,
                   const std::atomic<bool>& abort, const std::function<HRESULT(const BYTE*, DWORD)>& sink) {
  std::vector<BYTE> buffer(static_cast<size_t>(kRun) * shape.sectorSize);
  DWORD done = 0;
  LONG lastPercent = -1;
  while (done < shape.sectors) {
    if (abort) return E_ABORT;
    const DWORD want = std::min(kRun, shape.sectors - done);
    DWORD bytes = 0;
    const HRESULT hr = source->ReadSectors(want, buffer.data(), &bytes, nullptr);
    if (FAILED(hr)) return hr;
    const DWORD got = bytes / shape.sectorSize;
    if (got == 0 || bytes % shape.sectorSize != 0 || got > want) return BURN_E_SHORTSOURCE;
    const HRESULT sunk = sink(buffer.data(), got);
    if (FAILED(sunk)) return sunk;
    done += got;
    const LONG percent = static_cast<LONG>(static_cast<uint64_t>(done) * 100 / shape.sectors);
    if (progress && percent != lastPercent) {
      lastPercent = percent;
      LONG cancel = 0;
      progress->Progress(percent, &cancel);
      if (cancel) return E_ABORT;
    }
  }
  return S_OK;
}

}  // namespace burnhub
