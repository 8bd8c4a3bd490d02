#pragma once
// One lens correction: the small rotation through the transform engine,
// then the spherical and trapezoid warp of the warp engine, and for previews
// a fit of the result into the source's frame. Used by the plug-in's apply
// path, its dialog's preview and its final apply.

#include "Barrelfix/LensOption.h"
#include "k32Base/k32Base.h"
#include "kpibase/KpiProtocol.h"

class CPointQueue;

// The pictures and guide-line queues of a running action: what the stored
// block keeps 4-byte slots for.
struct LENSRUNTIME {
  HBUF32 hSource = nullptr;  // the unrotated picture (not owned)
  HBUF32 hWarp = nullptr;    // the picture to warp: hSource, or a rotated copy (owned then)
  // Arrays of LENS_GUIDE_LINES queues that receive the warped guide lines,
  // or null.
  CPointQueue* pHorzLines = nullptr;
  CPointQueue* pVertLines = nullptr;
  // The colour around a result fitted into the source's frame (the dialog's
  // face colour).
  COLORREF crFrameFill = 0xF0F0F0;
};

// Error module number of the lens plug-in.
constexpr int LENS_ERROR_MODULE = 70701;
constexpr int LENS_ERROR_CANCELLED = 5200;

// Frees the picture to warp unless it is the unrotated source; clears it.
void DropWarpPicture(LENSRUNTIME& run);

// Makes the picture to warp: the source when the rotation is 0 (which clears
// rotation pending), a new rotation of it while rotation is pending, else
// what is there. 0 when the rotation fails (error 1001 recorded).
int RotateLensSource(int actionParam, LENSOPTION& block, LENSRUNTIME& run, int imageType,
                     HBUF32 mask);

// Warps run.hWarp into *result (allocated here when empty). 1 on success;
// 0 with error 1001 (memory) or 5200 (Esc) recorded, or without a record for
// a picture the engine refuses.
int RunLensCorrection(int actionParam, LENSOPTION& block, LENSRUNTIME& run, int imageType,
                      HBUF32* result, DSAIK32PCB* pcb);

// Fits *result into a frame of `frame`'s size: a larger result is shrunk
// keeping its proportions, and either is centred on `fill`. The result stays
// as it was when memory runs out. Returns 1.
int FitResultToFrame(HBUF32 frame, HBUF32* result, DSAIK32PCB* pcb, COLORREF fill);
