#pragma once
// The engine's side of a burn: reads a sector source from its first sector
// to its sector count and hands the sectors on in order. A source that
// holds nothing, ends before its count or fails ends the burn with an
// error; a recording that went well is reported only for a whole source.

#include <atomic>
#include <functional>
#include <vector>

#include "burnhub/BurnInterfaces.h"

namespace burnhub {

constexpr DWORD kUserSector = 2048;
constexpr DWORD kRawSector = 2352;

struct SourceShape {
  DWORD sectors = 0;
  DWORD mode = 0;        // 0 user data, 1 raw CD-XA
  DWORD sectorSize = 0;  // 2048 or 2352
};

// Prepares the source and learns its count and mode. BURN_E_SHORTSOURCE
// for a source of no sectors, BURN_E_BADSOURCE for an unknown mode.
HRESULT PrepareSource(ISectorSource* source, SourceShape* shape);

// The track layout of a raw CD-XA source from its track header block
// ("KCDXAIMGtrk", the track count, then per track its start and last the
// lead-out as minutes, seconds, frames from 00:02:00): the first sector of
// each track and, last, the source's sector count. The block may come from
// an image file: BURN_E_BADSOURCE unless the tracks rise from sector 0 to
// exactly the source's end.
HRESULT ReadCdxaTracks(ISectorSource* source, DWORD sectors, std::vector<DWORD>* starts);

// Feeds every sector to `sink` (data, number of sectors), a run at a time,
// with percent to `progress` and the cancel answer and `abort` checked
// between runs (E_ABORT). The source must deliver exactly its count.
HRESULT FeedSource(ISectorSource* source, const SourceShape& shape, IKCDRProgress* progress,
                   const std::atomic<bool>& abort, const std::function<HRESULT(const BYTE*, DWORD)>& sink);

}  // namespace burnhub
