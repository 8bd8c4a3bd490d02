#pragma once
// The lens plug-in's option block: rotation, the radial (spherical)
// correction and the trapezoid correction with their centres, crop,
// background colour, proportion restore and the preview's marker settings.
// The host stores it between runs, so the layout is fixed: 280 bytes,
// little-endian. Older versions wrote shorter blocks; ConvertLensOption
// reads them.
//
// Handle and pointer slots (offsets 32, 36, 188, 192, 252) are 4 bytes wide
// and always 0 in a block: the pictures and guide-line queues of a running
// action live in a LENSRUNTIME beside the block, never inside it.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"
#include "warp/WarpDriver.h"

struct LENSCORRECTION {
  int32_t nSize;                  // 64: 184
  int32_t nActiveGroup;           // 68: 0 spherical, 1 trapezoid (last edited)
  int32_t bRetainAll;             // 72: keep every source pixel on the background
  COLORREF crBackground;          // 76: 0x00BBGGRR
  tagSPHERICALPARAM spherical;    // 80: 80 bytes
  tagTRAPEZOIDPARAM trapezoid;    // 160: 88 bytes
};
static_assert(sizeof(LENSCORRECTION) == 184);

struct LENSOPTION {
  int32_t nSize;                   // 0: 280
  int32_t nCorrectionSet;          // 4: 0 spherical, 1 trapezoid, 2 both
  int32_t reserved8[2];            // 8
  int32_t nReserved16;             // 16
  int32_t nReserved20;             // 20
  double dRotation;                // 24: degrees, -10 .. 10
  uint32_t nWarpSlot;              // 32: stored as 0
  uint32_t nSlot36;                // 36: stored as 0
  int32_t nApplied;                // 40: cleared by every apply and by Reset
  int32_t unused44;                // 44
  int32_t bLock;                   // 48: both spherical amounts move together
  int32_t unused52;                // 52
  int32_t bFitToFrame;             // 56: fit the result into the source's frame
  int32_t reserved60;              // 60
  LENSCORRECTION correction;       // 64
  int32_t bRotationPending;        // 248: the rotated picture must be made again
  uint32_t nSourceSlot;            // 252: stored as 0
  int32_t bShowSphericalCentre;    // 256
  int32_t bShowTrapezoidCentre;    // 260
  int32_t nSphericalCentreX;       // 264: preview pixels (run time)
  int32_t nSphericalCentreY;       // 268
  int32_t nTrapezoidCentreX;       // 272
  int32_t nTrapezoidCentreY;       // 276
};
static_assert(sizeof(LENSOPTION) == 280);
static_assert(offsetof(LENSOPTION, dRotation) == 24 && offsetof(LENSOPTION, bFitToFrame) == 56 &&
              offsetof(LENSOPTION, correction) == 64 &&
              offsetof(LENSOPTION, bRotationPending) == 248 &&
              offsetof(LENSOPTION, nTrapezoidCentreY) == 276);

constexpr int32_t LENSOPTION_SIZE = 280;
// The oldest block layout that is read; shorter blocks start from defaults.
constexpr int32_t LENSOPTION_OLDEST_SIZE = 240;
constexpr int LENS_GUIDE_LINES = 7;

// The correction sets.
constexpr int32_t LENS_SET_SPHERICAL = 0;
constexpr int32_t LENS_SET_TRAPEZOID = 1;
constexpr int32_t LENS_SET_BOTH = 2;

// Value ranges of the settings.
constexpr double LENS_ROTATION_LIMIT = 10.0;
constexpr double LENS_SPHERICAL_LIMIT = 10.0;
constexpr double LENS_TRAPEZOID_LIMIT = 50.0;

// Writes the defaults; 0 for a null block.
int SetDefaultLensOption(LENSOPTION* block);

// A block of the current layout from a block of any size the host kept.
// Reads only fields that lie inside the size `in` states; `in` must hold
// that many bytes (280 at most are read). A size below the oldest layout
// gives the defaults. Spherical amounts of older blocks are clamped to
// -10 .. 10, and every handle and pointer slot comes out 0. Returns 1.
int ConvertLensOption(LENSOPTION* out, const void* in);

// Clears the handle and pointer slots of a block about to be stored or
// handed back.
void ClearLensSlots(LENSOPTION& block);

// Whether two blocks make the same picture.
bool LensOptionsEqual(const LENSOPTION& a, const LENSOPTION& b);

// Whether every setting that changes the picture has its default value.
bool LensOptionIsIdentity(const LENSOPTION& block);
