#pragma once
// The effect engine: 36 image effects chosen by number, each driven by an
// option block of its own. k32FeGetInfo describes an effect (block size,
// default block, accepted image types, action parameter, engine flags);
// k32FeAction and k32FeActionEx apply it to an image buffer of the base
// library (k32Base/k32Base.h) and hand back a new buffer of the source's
// size and type, which the caller owns.
//
// Option blocks are the bytes stored in presets, history records and
// Stylebox samples: every field is a signed 32-bit little-endian integer at
// the offset given here, independent of the build. A block that starts with
// a format tag (0x8010, 2999, 3999, 16, 340, 40) is the current layout of an
// effect whose older releases wrote a shorter block without it; the settings
// library converts those (the *OptionsOld records below) before it hands a
// block to the engine. The one record with pointers, WarpMesh, only ever
// passes between modules in one process and keeps native pointer sizes.
//
// A mask, when given, is an 8-bit buffer of the source's size (255 =
// selected): the effect lands where the mask is set and the source stays
// elsewhere, blended in between.

#include <cstddef>
#include <cstdint>

#include "kpibase/KpiProtocol.h"  // DSAIK32PCB
#include "platform/WinTypes.h"

// ---- effects ------------------------------------------------------------------

enum K32FeEffect : int {
  K32FE_ADD_NOISE = 0,
  K32FE_AVERAGE = 1,
  K32FE_BLUR = 2,
  K32FE_COOL = 3,
  K32FE_CUSTOM_FILTER = 4,
  K32FE_DESPECKLE = 5,
  K32FE_EMPHASIZE_EDGE = 6,
  K32FE_EMBOSS = 7,
  K32FE_FACET = 8,
  K32FE_FAT = 9,
  K32FE_FIND_EDGE = 10,
  K32FE_GAUSSIAN_BLUR = 11,
  K32FE_MOSAIC = 12,
  K32FE_MOTION_BLUR = 13,
  K32FE_PINCH = 14,
  K32FE_PUNCH = 15,
  K32FE_PUZZLE = 16,
  K32FE_RIPPLE = 17,
  K32FE_SHARPEN = 18,
  K32FE_SPHERE = 19,
  K32FE_THIN = 20,
  K32FE_TILE = 21,
  K32FE_CUSTOM_MAPPER = 22,
  K32FE_WARPING = 23,
  K32FE_WATERCOLOR = 24,
  K32FE_WHIRLPOOL = 25,
  K32FE_BLAST = 26,
  K32FE_STAGGER = 27,
  K32FE_WINDY = 28,
  K32FE_WARM = 29,
  K32FE_NTSC = 30,
  K32FE_REMOVE_MOIRE = 31,
  K32FE_PAL = 32,
  K32FE_UNSHARP = 33,
  K32FE_TWO_COLOR = 34,
  K32FE_MONOCHROME = 35,
};
constexpr int K32FE_EFFECT_COUNT = 36;

// Engine flags: the effect is applied with k32FeActionEx (it may hand back a
// result mask).
constexpr int K32FE_FLAG_ACTION_EX = 8;

// Action parameter of the Duotone effect that draws the plain tint ramp of a
// one-row grey ramp (the dialogs' colour gradient) instead of toning a
// picture.
constexpr int K32FE_PARAM_RAMP = 4;

// Progress codes sent through DSAIK32PCB::pProcessCBFct as (code, percent, 0,
// pData): start (at the record's start percentage), position, end (at its
// end percentage). Answering 0 to a start or position stops the work; the
// call then fails with error 5200.
constexpr int K32FE_PROGRESS_START = 1;
constexpr int K32FE_PROGRESS_POSITION = 2;
constexpr int K32FE_PROGRESS_END = 4;

// Format tags of the current blocks.
constexpr int32_t K32FE_TAG_ADD_NOISE = 0x8010;  // the bit 0x8000 marks it
constexpr int32_t K32FE_TAG_2999 = 2999;         // Facet, Puzzle, Tile, Blast, Stagger, Windy, Unsharp
constexpr int32_t K32FE_TAG_GAUSSIAN = 3999;
constexpr int32_t K32FE_TAG_SHARPEN = 16;
constexpr int32_t K32FE_TAG_CUSTOM_MAPPER = 340;  // the block's size
constexpr int32_t K32FE_TAG_TWO_COLOR = 40;       // the block's size

// ---- option blocks ----------------------------------------------------------------
// Colours are 0x00BBGGRR (red in the low byte) unless said otherwise.

#define K32FE_BLOCK(type, size) \
  static_assert(sizeof(type) == (size) && alignof(type) == 4, #type " is a stored layout")

struct AddNoiseOptions {        // effect 0
  int32_t nFormatTag;           // 0: 0x8010
  int32_t nDistribution;        // 4: 0 uniform, 1 varied
  int32_t nVariance;            // 8: 1..100
  int32_t bMonochromatic;       // 12: 0 or 1
};
K32FE_BLOCK(AddNoiseOptions, 16);
static_assert(offsetof(AddNoiseOptions, nVariance) == 8 && offsetof(AddNoiseOptions, bMonochromatic) == 12);

struct AverageOptions {         // effect 1
  int32_t nSquareSize;          // 0: 2..8
};
K32FE_BLOCK(AverageOptions, 4);

struct BlurOptions {            // effect 2
  int32_t nLevel;               // 0: 1 slight, 2 fair, 3 heavy
};
K32FE_BLOCK(BlurOptions, 4);

constexpr int32_t K32FE_COOL_BLUE = 3;
constexpr int32_t K32FE_COOL_CYAN = 4;
struct CoolOptions {            // effect 3
  int32_t nColor;               // 0: 3 blue, 4 cyan
  int32_t nLevel;               // 4: 1..20
};
K32FE_BLOCK(CoolOptions, 8);

constexpr int K32FE_KERNEL_CELLS = 25;
struct CustomFilterOptions {    // effect 4; also the body of a custom filter file
  int32_t nDivisor;             // 0: -999..999, not 0
  int32_t nOffset;              // 4: -999..999
  int32_t bInvert;              // 8: 0 or 1
  int32_t nSymmetry;            // 12: 0 none, 1 four-way, 2 horizontal, 3 vertical
  int32_t nKernel[K32FE_KERNEL_CELLS];  // 16: row by row from the top-left, -999..999
};
K32FE_BLOCK(CustomFilterOptions, 116);
static_assert(offsetof(CustomFilterOptions, nKernel) == 16);

struct EmphasizeEdgeOptions {   // effect 6
  int32_t nLevel;               // 0: 1..5
};
K32FE_BLOCK(EmphasizeEdgeOptions, 4);

struct EmbossOptions {          // effect 7
  int32_t nDirection;           // 0: light from 0..7, counter-clockwise from the right in 45 degree steps
  int32_t nDepth;               // 4: 1..5 pixels
  int32_t nColor;               // 8: coating colour 0x00BBGGRR
};
K32FE_BLOCK(EmbossOptions, 12);

struct FacetOptions {           // effect 8
  int32_t nFormatTag;           // 0: 2999
  int32_t nSquareSize;          // 4: 5..50
  int32_t nShift;               // 8: 0..100 percent
  int32_t nSeed;                // 12: random seed
};
K32FE_BLOCK(FacetOptions, 16);

struct FatOptions {             // effects 9 (Fat) and 20 (Thin)
  int32_t nCarried;             // 0: handed back unchanged
  int32_t nLevel;               // 4: 1..20
};
K32FE_BLOCK(FatOptions, 8);
using ThinOptions = FatOptions;

struct GaussianBlurOptions {    // effect 11
  int32_t nFormatTag;           // 0: 3999
  int32_t nRadius;              // 4: tenths of a pixel, 1..3000
  int32_t bExpand;              // 8: the blur spreads outside the mask, 0 or 1
  int32_t nCarried;             // 12
};
K32FE_BLOCK(GaussianBlurOptions, 16);

struct MosaicOptions {          // effect 12
  int32_t nWidth;               // 0: cell width 2..50
  int32_t nHeight;              // 4: cell height 2..50
  int32_t bSquare;              // 8: 0 or 1
};
K32FE_BLOCK(MosaicOptions, 12);

constexpr int32_t K32FE_MOTION_CAMERA_SHAKE = 0;
constexpr int32_t K32FE_MOTION_NATURAL = 1;
constexpr int32_t K32FE_MOTION_OBJECT = 2;
constexpr int32_t K32FE_MOTION_VIBRATION = 3;
struct MotionBlurOptions {      // effect 13
  int32_t nOffset;              // 0: moving offset 1..999 pixels
  int32_t nAngle;               // 4: 0..359 degrees, counter-clockwise from the right
  int32_t nKind;                // 8: K32FE_MOTION_*
  int32_t bExpand;              // 12: 0 or 1
};
K32FE_BLOCK(MotionBlurOptions, 16);

struct PinchOptions {           // effects 14 (Pinch) and 15 (Punch)
  int32_t nPower;               // 0: 1..100
  int32_t nCarried;             // 4
};
K32FE_BLOCK(PinchOptions, 8);
using PunchOptions = PinchOptions;

struct PuzzleOptions {          // effect 16
  int32_t nFormatTag;           // 0: 2999
  int32_t nSquareSize;          // 4: 4..50
  int32_t nBackColor;           // 8: background colour
  int32_t nSeed;                // 12
};
K32FE_BLOCK(PuzzleOptions, 16);

struct RippleOptions {          // effect 17
  int32_t nAmplitude;           // 0: 1..999
  int32_t nFrequency;           // 4: 0 low, 1 medium, 2 high
  int32_t nDirection;           // 8: 0 from the centre, 1 from the edge
};
K32FE_BLOCK(RippleOptions, 12);

struct SharpenOptions {         // effect 18
  int32_t nFormatTag;           // 0: 16
  int32_t nLevel;               // 4: 1..100
  int32_t bNoiseReduction;      // 8: 0 or 1
  int32_t nNoiseLevel;          // 12: 1..10
};
K32FE_BLOCK(SharpenOptions, 16);

struct SphereOptions {          // effect 19
  int32_t nLight;               // 0: 0 none, 1 centre, 2 boundary
};
K32FE_BLOCK(SphereOptions, 4);

struct TileOptions {            // effect 21
  int32_t nFormatTag;           // 0: 2999
  int32_t nSquareSize;          // 4: 5..50
  int32_t nShift;               // 8: 0..100 percent
  int32_t nBackColor;           // 12
  int32_t nSeed;                // 16
};
K32FE_BLOCK(TileOptions, 20);

constexpr int K32FE_MAPPER_MAX_POINTS = 9;
struct CustomEffectPoint {
  int32_t x;
  int32_t y;
};
struct CustomEffectOptions {    // effect 22; also the body of a custom effect file
  int32_t nSize;                // 0: 340
  int32_t bShowPoints;          // 4: 0 or 1
  int32_t nPoints;              // 8: 5..9
  uint8_t curve[256];           // 12: output value for each input value
  CustomEffectPoint points[K32FE_MAPPER_MAX_POINTS];  // 268: ordered by x; points[0].x -1 = unset
};
K32FE_BLOCK(CustomEffectOptions, 340);
static_assert(offsetof(CustomEffectOptions, curve) == 12 && offsetof(CustomEffectOptions, points) == 268);

struct WarpingOptions {         // effect 23: what a host stores
  int32_t nGridSize;            // 0: 0 fine, 1 medium, 2 large
  int32_t bShowPoints;          // 4: 0 or 1
};
K32FE_BLOCK(WarpingOptions, 8);

constexpr int K32FE_WARP_MAX_LINES = 11;
struct WarpPoint {
  float x;
  float y;
};
// What the Warp with Grid dialog hands the engine for effect 23: the grid of
// C vertical and R horizontal lines, the points' home (regular) positions and
// where the user moved them. The point of vertical line i and horizontal line
// j is at index i * R + j. Only passed in one process: native pointers.
struct WarpMesh {
  int32_t nWidth;               // image width W
  int32_t nHeight;              // image height H
  int32_t nColumns;             // vertical grid lines C, 3..11
  int32_t nRows;                // horizontal grid lines R, 3..11
  float fCellSize;              // in pixels
  WarpPoint* pHome;             // C x R
  WarpPoint* pCurrent;          // C x R
  WarpPoint* pScratch;          // max(C, R)
  WarpPoint* pVertical[K32FE_WARP_MAX_LINES];    // H points a line: entry k at y = k
  WarpPoint* pHorizontal[K32FE_WARP_MAX_LINES];  // W points a line: entry k at x = k
  WarpPoint* pVerticalMem;      // C x H
  WarpPoint* pHorizontalMem;    // R x W
  int32_t bPreview;             // 1 while the dialog renders its own preview
  float fDisplayScale;          // editor width / W, at most 1
  float fPreviewScale;          // preview height / H, at most 1
  int32_t nPreviewHeight;
  int32_t nPreviewWidth;
};
static_assert(sizeof(void*) != 4 || sizeof(WarpMesh) == 148, "WarpMesh keeps its 32-bit layout there");
static_assert(offsetof(WarpMesh, pHome) == (sizeof(void*) == 4 ? 20 : 24));

struct WatercolorOptions {      // effect 24
  int32_t nStroke;              // 0: 0 small, 1 large
  int32_t nMoisture;            // 4: 0..100
};
K32FE_BLOCK(WatercolorOptions, 8);

struct WhirlpoolOptions {       // effect 25
  int32_t nDegrees;             // 0: 1..720
  int32_t nDirection;           // 4: 0 counter-clockwise, 1 clockwise
};
K32FE_BLOCK(WhirlpoolOptions, 8);

struct BlastOptions {           // effects 26 (Blast), 27 (Stagger), 28 (Windy)
  int32_t nFormatTag;           // 0: 2999
  int32_t nCarried;             // 4
  int32_t nDirection;           // 8: 0 to the left, 1 to the right
  int32_t nOffset;              // 12: 2..60 (Blast, Windy; carried by Stagger)
  int32_t nSeed;                // 16
};
K32FE_BLOCK(BlastOptions, 20);
using StaggerOptions = BlastOptions;
using WindyOptions = BlastOptions;

constexpr int32_t K32FE_WARM_YELLOW = 1;
constexpr int32_t K32FE_WARM_RED = 2;
struct WarmOptions {            // effect 29
  int32_t nColor;               // 0: 2 red, 1 yellow
  int32_t nLevel;               // 4: 1..20
};
K32FE_BLOCK(WarmOptions, 8);

struct UnsharpMaskOptions {     // effect 33
  int32_t nFormatTag;           // 0: 2999
  int32_t nRadius;              // 4: tenths of a pixel, 1..2500
  int32_t nAmount;              // 8: percent 1..500
  int32_t nThreshold;           // 12: levels 0..255
};
K32FE_BLOCK(UnsharpMaskOptions, 16);

struct DuotoneOptions {         // effect 34
  int32_t nSize;                // 0: 40
  int32_t nColor1;              // 4: 0x00BBGGRR
  int32_t level1;               // 8: lower end of the tonal range 0..255
  int32_t nColor2;              // 12
  int32_t level2;               // 16: upper end, above level1
  int32_t bEnableTwoColor;      // 20
  int32_t nOriginalColorValue;  // 24: percent of the picture's own colour kept
  int32_t bEnableYellowFilter;  // 28
  int32_t nYellowFilterValue;   // 32: percent 0..100
  int32_t nPresetIndex;         // 36: -1 none
};
K32FE_BLOCK(DuotoneOptions, 40);
static_assert(offsetof(DuotoneOptions, nYellowFilterValue) == 32);

// Effects 5, 10, 30, 31, 32 and 35 have no settings; their block is one
// unused field.
struct PlainOptions {
  int32_t nUnused;
};
K32FE_BLOCK(PlainOptions, 4);

// ---- blocks of older releases -----------------------------------------------------
// Recognised by their first field (no tag); the settings library turns them
// into the current blocks above.

struct AddNoiseOptionsOld {     // first field without the bit 0x8000
  int32_t nDistribution;
  int32_t nVariance;
};
K32FE_BLOCK(AddNoiseOptionsOld, 8);

struct FacetOptionsOld {        // Facet and Puzzle: first field not 2999
  int32_t nSquareSize;
  int32_t nSecond;              // Facet: shift; Puzzle: background colour
};
K32FE_BLOCK(FacetOptionsOld, 8);
using PuzzleOptionsOld = FacetOptionsOld;

struct GaussianBlurOptionsOld { // radius in half pixels; first field not 3999
  int32_t nRadius;
};
K32FE_BLOCK(GaussianBlurOptionsOld, 4);

struct SharpenOptionsOld {      // level 1..5; first field not 16
  int32_t nLevel;
};
K32FE_BLOCK(SharpenOptionsOld, 4);

struct TileOptionsOld {         // Tile, Blast, Stagger, Windy: first field not 2999
  int32_t o0;
  int32_t o1;
  int32_t o2;
};
K32FE_BLOCK(TileOptionsOld, 12);
using BlastOptionsOld = TileOptionsOld;

struct CustomEffectOptionsOld { // first field not 340; the curve at byte 12
  int32_t o0;
  int32_t o1;
  int32_t o2;
  uint8_t curve[256];
};
K32FE_BLOCK(CustomEffectOptionsOld, 268);

struct UnsharpMaskOptionsOld {  // first field not 2999
  int32_t nAmount;
  int32_t nRadius;              // half pixels
};
K32FE_BLOCK(UnsharpMaskOptionsOld, 8);

struct DuotoneOptionsOld {      // first field not 40
  int32_t o0;
  int32_t o1;
  int32_t o2;
  int32_t o3;
  int32_t o4;
};
K32FE_BLOCK(DuotoneOptionsOld, 20);

#undef K32FE_BLOCK

// ---- entry points -------------------------------------------------------------------

extern "C" {

// Describes effect `index`: any out pointer may be null. `defaults` receives
// the whole default block (*optionSize bytes). 1 on success, 0 for an
// unknown index (error 3200).
int k32FeGetInfo(int index, int* optionSize, void* defaults, int* typeMask, int* actionParam,
                 int* engineFlags);

// Applies effect `index` with `options` (null: the defaults) to `source` of
// `imageType` (one of the bits of the effect's type mask), through `mask`
// when given. *result receives a new buffer of the source's size and depth.
// 1 on success; 0 with the reason in the module error record (3200 bad
// arguments or type, 1001 memory, 5200 stopped through the progress record).
int k32FeAction(int index, int actionParam, void* options, int imageType, void* source,
                void* mask, void** result, DSAIK32PCB* progress);

// The same for effects with K32FE_FLAG_ACTION_EX: when the effect spreads
// outside the mask (an expanding blur), *resultMask (when the slot is given)
// receives the mask of the result, else stays null. reserved1 and reserved2
// are null (the shape is that of the preview server's masked effect
// function, which hands its own two slots there).
int k32FeActionEx(int index, int actionParam, void* options, int imageType, void* source,
                  void* mask, void** result, void** resultMask, int* reserved1, int* reserved2,
                  DSAIK32PCB* progress);

using PFN_k32FeGetInfo = int (*)(int, int*, void*, int*, int*, int*);
using PFN_k32FeAction = int (*)(int, int, void*, int, void*, void*, void**, DSAIK32PCB*);
using PFN_k32FeActionEx = int (*)(int, int, void*, int, void*, void*, void**, void**, int*, int*,
                                  DSAIK32PCB*);
}  // extern "C"
