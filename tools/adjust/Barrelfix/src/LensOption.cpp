/*
 * Builds, converts and compares the option block that the host stores for the lens effect.
 * Conversion starts from the defaults, lays over them the fields that the incoming block is long
 * enough to hold, and then resets the values that must not come in from outside. The two
 * comparisons look at single fields instead of raw memory, so slots, guide-line counts and marker
 * switches do not make two blocks differ.
 */
#include "Barrelfix/LensOption.h"

#include <cstring>

namespace {

// Centres are percentages of the picture's width or height, so 50 is the middle.
constexpr double kCentreDefault = 50.0;
constexpr COLORREF kWhite = 0xFFFFFF;

// Copies the field at `offset` of `bytes` bytes from `in` to `out` when it
// lies inside the first `size` bytes of `in`.
void CopyInside(LENSOPTION* out, const uint8_t* in, int32_t size, size_t offset, size_t bytes) {
  // A field that would cross the end is skipped whole and keeps its default: with size 240, offset
  // 236 still fits, since 236 + 4 = 240. A negative size would become a huge bound in the cast, so
  // callers check it first.
  if (offset + bytes <= static_cast<size_t>(size))
    std::memcpy(reinterpret_cast<uint8_t*>(out) + offset, in + offset, bytes);
}

// Pulls a spherical amount into -10 .. 10; NaN stays as it is.
void ClampAmount(double& amount) {
  if (amount < -LENS_SPHERICAL_LIMIT) amount = -LENS_SPHERICAL_LIMIT;
  if (amount > LENS_SPHERICAL_LIMIT) amount = LENS_SPHERICAL_LIMIT;
}

}  // namespace

int SetDefaultLensOption(LENSOPTION* block) {
  if (!block) return 0;
  // Zeroing the whole block also settles reserved bytes, so two default blocks match byte for
  // byte.
  std::memset(block, 0, sizeof *block);
  block->nSize = LENSOPTION_SIZE;
  block->nCorrectionSet = LENS_SET_BOTH;
  block->bFitToFrame = 1;
  LENSCORRECTION& c = block->correction;
  c.nSize = sizeof(LENSCORRECTION);
  c.crBackground = kWhite;
  c.spherical.nSize = sizeof(tagSPHERICALPARAM);
  c.spherical.dCenterX = kCentreDefault;
  c.spherical.dCenterY = kCentreDefault;
  c.trapezoid.nSize = sizeof(tagTRAPEZOIDPARAM);
  c.trapezoid.nHorzLines = LENS_GUIDE_LINES;
  c.trapezoid.nVertLines = LENS_GUIDE_LINES;
  c.trapezoid.dRefX = kCentreDefault;
  c.trapezoid.dRefY = kCentreDefault;
  c.trapezoid.bRescale = 1;
  block->bShowSphericalCentre = 1;
  block->bShowTrapezoidCentre = 1;
  return 1;
}

void ClearLensSlots(LENSOPTION& block) {
  block.nWarpSlot = 0;
  block.nSlot36 = 0;
  block.nSourceSlot = 0;
  block.correction.trapezoid.nHorzListsSlot = 0;
  block.correction.trapezoid.nVertListsSlot = 0;
}

// The defaults are written to out before inBlock is read, so the two must not overlap. A null or
// too short inBlock leaves the defaults in place, and the result is still 1.
int ConvertLensOption(LENSOPTION* out, const void* inBlock) {
  SetDefaultLensOption(out);
  const auto* in = static_cast<const uint8_t*>(inBlock);
  int32_t size = 0;
  if (in) std::memcpy(&size, in, sizeof size);
  if (size >= LENSOPTION_SIZE) {
    std::memcpy(out, in, sizeof *out);
  } else if (size >= LENSOPTION_OLDEST_SIZE) {
    // Byte offsets tied to the layout of LENSOPTION; moving a member means going over this list
    // again.
    static constexpr size_t kWords[] = {40, 44, 48, 52, 56, 68, 72, 76, 152, 156, 232, 236};
    for (size_t offset : kWords) CopyInside(out, in, size, offset, 4);
    CopyInside(out, in, size, offsetof(LENSOPTION, correction.spherical.dCenterX), 32);
    CopyInside(out, in, size, offsetof(LENSOPTION, correction.trapezoid.dRefX), 24);
    ClampAmount(out->correction.spherical.dAmountX);
    ClampAmount(out->correction.spherical.dAmountY);
    int32_t set = LENS_SET_BOTH;
    std::memcpy(&set, in + offsetof(LENSOPTION, nCorrectionSet), sizeof set);
    if (set == LENS_SET_SPHERICAL) {
      // With zero amounts the trapezoid part has no effect, which keeps the old block's choice.
      out->correction.trapezoid.dSide = 0;
      out->correction.trapezoid.dTopBottom = 0;
    } else if (set == LENS_SET_TRAPEZOID) {
      out->correction.spherical.dAmountX = 0;
    }
    // Blocks of 240 bytes predate proportion restore: they always restored.
    if (size == LENSOPTION_OLDEST_SIZE)
      out->correction.trapezoid.bRescale = 1;
    else
      CopyInside(out, in, size, offsetof(LENSOPTION, correction.trapezoid.bRescale), 4);
  }
  // The size fields describe this layout whatever the old block said.
  out->nSize = LENSOPTION_SIZE;
  // These resets follow the copying because the full copy above would otherwise bring the old
  // values back.
  out->reserved8[0] = out->reserved8[1] = 0;
  out->nSphericalCentreX = out->nSphericalCentreY = 0;
  out->nTrapezoidCentreX = out->nTrapezoidCentreY = 0;
  out->correction.trapezoid.nHorzLines = LENS_GUIDE_LINES;
  out->correction.trapezoid.nVertLines = LENS_GUIDE_LINES;
  ClearLensSlots(*out);
  return 1;
}

bool LensOptionsEqual(const LENSOPTION& a, const LENSOPTION& b) {
  const LENSCORRECTION& ca = a.correction;
  const LENSCORRECTION& cb = b.correction;
  const tagSPHERICALPARAM& sa = ca.spherical;
  const tagSPHERICALPARAM& sb = cb.spherical;
  const tagTRAPEZOIDPARAM& ta = ca.trapezoid;
  const tagTRAPEZOIDPARAM& tb = cb.trapezoid;
  int32_t reservedA = 0, reservedB = 0;
  std::memcpy(&reservedA, sa.reserved72 + 4, 4);
  std::memcpy(&reservedB, sb.reserved72 + 4, 4);
  return a.nCorrectionSet == b.nCorrectionSet && a.nReserved16 == b.nReserved16 &&
         a.nReserved20 == b.nReserved20 && a.dRotation == b.dRotation &&
         ca.nActiveGroup == cb.nActiveGroup && ca.bRetainAll == cb.bRetainAll &&
         ca.crBackground == cb.crBackground && sa.dCenterX == sb.dCenterX &&
         sa.dCenterY == sb.dCenterY && sa.dAmountX == sb.dAmountX &&
         sa.dAmountY == sb.dAmountY && reservedA == reservedB && ta.dRefX == tb.dRefX &&
         ta.dRefY == tb.dRefY && ta.dSide == tb.dSide && ta.dTopBottom == tb.dTopBottom &&
         ta.crBackground == tb.crBackground && ta.bRescale == tb.bRescale &&
         a.bRotationPending == b.bRotationPending;
}

// Centres, colours and switches are not looked at: with no rotation and no amounts they have
// nothing to act on.
bool LensOptionIsIdentity(const LENSOPTION& block) {
  const LENSCORRECTION& c = block.correction;
  return block.dRotation == 0 && c.spherical.dAmountX == 0 && c.spherical.dAmountY == 0 &&
         c.trapezoid.dSide == 0 && c.trapezoid.dTopBottom == 0;
}
