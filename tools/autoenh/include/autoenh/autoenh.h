#pragma once
// One-click picture corrections on image buffers of the base library:
//
//   AdjustLevel  levels: each channel's darkest and brightest values (after
//                cutting the given fractions of its pixels off each end) are
//                stretched to the full range;
//   AdjustHandS  saturation: colours move away from their luma (or toward it)
//                until the picture's mean saturation reaches a natural level;
//   AdjustBandC  brightness and contrast: one straight line for all channels
//                that moves the mean luma toward the middle and widens (or
//                narrows) its spread toward a natural contrast;
//   AdjustC      colour balance by the grey-world rule: each channel is
//                scaled so that the three channel means meet.
//
// Pictures: 24-bit RGB, 48-bit RGB, 8-bit and 16-bit grey; AdjustLevel also
// takes indexed pictures (IMGTYPE_INDEX8, IMGTYPE_INDEX4), whose palette is
// corrected instead of the pixels. A grey picture is left as it is by the
// colour corrections (which still succeed).
//
// The mask (optional) is an 8-bit buffer of the picture's size: 255 takes a
// pixel wholly, 0 leaves it alone, values between blend; only pixels the mask
// covers count in the picture's statistics.
//
// The result goes to *destination: when it already holds a buffer of the
// picture's size and depth, the result is written into it; when it is empty,
// a new buffer is made and becomes the caller's. The source is only read.
//
// Progress goes to the record's callback: 1 at the start, 2 with a percentage
// between the record's start and end percent, 4 at the end. A callback that
// answers 0 to a 2 stops the work: the call fails with the module error 5200
// (cancelled) and a buffer it made is freed again. Other failures record
// 3200 (arguments it cannot use) or 3000 (a picture type it does not take).

#include "k32Base/k32Base.h"
#include "kssagcvt/kssagcvt.h"  // DSAIK32PCB, the shared progress record
#include "platform/WinTypes.h"


// Fractions of pixels cut off each end of a channel's histogram by default.
constexpr double kAutoLevelClip = 0.005;

// Error codes recorded on failure (c32GetDLLErrorInfo).
constexpr int AUTOENH_ERR_ARGUMENTS = 3200;
constexpr int AUTOENH_ERR_TYPE = 3000;
constexpr int AUTOENH_ERR_CANCELLED = 5200;

extern "C" {

// 0 on success, -1 on failure. *destinationPalette receives a new corrected
// palette for an indexed picture (null for the others); it may be null when
// the picture is not indexed.
int AdjustLevel(HBUF32 source, HBUF32 mask, HPALETTE palette, DWORD imageType, double lowClip,
                double highClip, HBUF32* destination, HPALETTE* destinationPalette,
                DSAIK32PCB* progress);

// Non-zero on success.
BOOL AdjustHandS(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType,
                 DSAIK32PCB* progress);
BOOL AdjustBandC(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType,
                 DSAIK32PCB* progress);
BOOL AdjustC(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType,
             DSAIK32PCB* progress);
// A new sharpened copy of a 24-bit colour or 8-bit grey picture, changed
// only where the mask (8-bit, the source's size) selects when one is given.
BOOL AutoSharpen(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType,
                 DSAIK32PCB* progress);

}  // extern "C"
