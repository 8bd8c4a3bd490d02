/*
 * Turns a sector source into checked runs of sectors for a caller's sink. PrepareSource has to run
 * first: the shape it fills sizes FeedSource's buffer and ends its loop, and its sector count is
 * what ReadCdxaTracks holds the last table entry against. Nothing is kept between calls, and a
 * failure code from the source or the sink goes back to the caller unchanged.
 */
#include "SectorFeed.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace burnhub {

namespace {
constexpr DWORD kRun = 32;  // sectors asked of the source at a time
constexpr char kCdxaTag[] = "KCDXAIMGtrk";
constexpr DWORD kPregap = 150;  // sector 0 lies at 00:02:00
constexpr DWORD kMaxTracks = 99;
}

HRESULT ReadCdxaTracks(ISectorSource* source, DWORD sectors, std::vector<DWORD>* starts) {
  starts->clear();
  std::vector<BYTE> block(kRawSector);
  DWORD copied = 0;
  const HRESULT hr = source->GetTrackHeader(block.data(), kRawSector, &copied);
  if (FAILED(hr)) return hr;
  if (copied < 16 || std::memcmp(block.data(), kCdxaTag, 11) != 0) return BURN_E_BADSOURCE;
  const DWORD tracks = block[11];
  // The table holds one entry more than there are tracks, for the lead-out: 2 tracks need 12 + 4 *
  // 3 = 24 bytes. At 99 tracks that is 412, so the loop below stays inside the block.
  if (tracks == 0 || tracks > kMaxTracks || copied < 12 + 4 * (tracks + 1)) return BURN_E_BADSOURCE;
  for (DWORD k = 0; k <= tracks; ++k) {
    const BYTE* e = &block[12 + 4 * k];
    if (e[2] >= 60 || e[3] >= 75) return BURN_E_BADSOURCE;
    // 00:02:00 gives 2 * 75 = 150 and so sector 0; 01:00:00 gives 4500 and so sector 4350.
    const DWORD address = e[1] * 4500u + e[2] * 75u + e[3];
    if (address < kPregap) return BURN_E_BADSOURCE;
    const DWORD start = address - kPregap;
    if ((k == 0 && start != 0) || (k > 0 && start <= starts->back())) return BURN_E_BADSOURCE;
    starts->push_back(start);
  }
  if (starts->back() != sectors) return BURN_E_BADSOURCE;
  return S_OK;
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
    // A short run is accepted and the rest asked for next time, but an empty one would loop
    // forever and a partial sector would shift all that follows.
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
