#pragma once
// The geometric warp engine: radial lens correction about a chosen centre,
// then a trapezoid (keystone) correction towards a reference point, then a
// crop to the fully covered area or the whole result on a background colour,
// optionally rescaled to keep the proportions. WarpDriver runs one job; it
// never changes the source, and only on success replaces the buffer held in
// the job's destination slot. Rotation is not part of the engine: a caller
// that rotates does so before the job.
//
// The engine needs no display. Everything a job allocates belongs to the
// job's CWarpContext, so jobs on different threads, each with its own
// context, do not meet.

#include <cstdint>
#include <functional>

#include "k32Base/k32Base.h"
#include "kpibase/KpiProtocol.h"
#include "warp/MeshWarp.h"

class CPointQueue;

// The lens parameters: part of the lens plug-in's option block, so the layout
// is fixed (80 bytes, little-endian).
struct tagSPHERICALPARAM {
  int32_t nSize;          // 0: 80
  uint8_t reserved4[36];  // 4: the plug-in's
  double dCenterX;        // 40: percent of the image width (default 50)
  double dCenterY;        // 48: percent of the image height (default 50)
  double dAmountX;        // 56: percent by which the width changes; 0: none
  double dAmountY;        // 64: the same for the height
  uint8_t reserved72[8];  // 72: the plug-in's
};
static_assert(sizeof(tagSPHERICALPARAM) == 80);
static_assert(offsetof(tagSPHERICALPARAM, dCenterX) == 40 &&
              offsetof(tagSPHERICALPARAM, dAmountY) == 64);

// The perspective parameters, crop, background, rescale and grid-line
// counts: also part of the plug-in's option block (88 bytes). The two 4-byte
// slots where the stored block once kept pointers to the grid-line lists
// mean nothing here and are never read; the lists travel in the job.
struct tagTRAPEZOIDPARAM {
  int32_t nSize;               // 0: 88
  uint8_t reserved4[16];       // 4: the plug-in's
  int32_t nHorzLines;          // 20: horizontal grid lines to trace (plug-in default 7)
  int32_t nVertLines;          // 24: vertical grid lines to trace
  uint32_t nHorzListsSlot;     // 28: stored as 0, never read
  uint32_t nVertListsSlot;     // 32: stored as 0, never read
  uint8_t reserved36[4];       // 36: the plug-in's
  double dRefX;                // 40: reference point, percent of the width (default 50)
  double dRefY;                // 48: percent of the height (default 50)
  double dSide;                // 56: signed percent; > 0 narrows the right edge, < 0 the left
  double dTopBottom;           // 64: signed percent; > 0 narrows the bottom edge, < 0 the top
  int32_t bKeepWhole;          // 72: nonzero keeps the whole result on the background
  COLORREF crBackground;       // 76: colour of uncovered areas (0x00BBGGRR)
  int32_t bRescale;            // 80: nonzero rescales the crop by the growth ratios
  uint8_t reserved84[4];       // 84: the plug-in's
};
static_assert(sizeof(tagTRAPEZOIDPARAM) == 88);
static_assert(offsetof(tagTRAPEZOIDPARAM, nHorzLines) == 20 &&
              offsetof(tagTRAPEZOIDPARAM, dRefX) == 40 &&
              offsetof(tagTRAPEZOIDPARAM, bKeepWhole) == 72 &&
              offsetof(tagTRAPEZOIDPARAM, bRescale) == 80);

// One job, filled by the caller. Lives in one process only: native sizes.
struct tagWARPJOB {
  HBUF32 hSource;                        // 24-bit colour image; not changed
  HBUF32* phDest;                        // on success the buffer held here is freed and replaced
  const tagSPHERICALPARAM* pSpherical;
  const tagTRAPEZOIDPARAM* pTrapezoid;
  int32_t nPixelType;                    // buffer type of the source (2: 24-bit colour)
  DSAIK32PCB* pPCB;                      // progress and cancellation, may be null
  // Grid lines traced for previews: nHorzLines and nVertLines lists of the
  // trapezoid record. Traced only when both are set.
  CPointQueue* pHorzLines;
  CPointQueue* pVertLines;
};

// Results of WarpDriver.
constexpr int WARP_OK = 0;
constexpr int WARP_FAILED = 1;      // the geometry cannot be corrected, or a bad job
constexpr int WARP_NO_MEMORY = 2;
constexpr int WARP_CANCELLED = 3;
constexpr int WARP_TOO_SMALL = 4;   // the source is narrower or lower than 5 pixels

// The scoped engine object of one job: owns every piece of scratch memory the
// job's stages use and frees it when destroyed. Create one per job (or per
// thread) and keep it for as long as jobs run on it.
class CWarpContext {
 public:
  CWarpContext() = default;
  ~CWarpContext() { ReleaseWarpScratch(m_scratch); }
  CWarpContext(const CWarpContext&) = delete;
  CWarpContext& operator=(const CWarpContext&) = delete;

  // The test for the Escape key asked before each progress report of an
  // interruptible job; without one the key is never down. The lens plug-in
  // passes its host's key test.
  void SetEscapeTest(std::function<bool()> test) { m_escape = std::move(test); }
  bool EscPressed() const { return m_escape && m_escape(); }

  CWarpScratch& Scratch() { return m_scratch; }

 private:
  CWarpScratch m_scratch;
  std::function<bool()> m_escape;
};

int WarpDriver(CWarpContext& context, tagWARPJOB* job);
