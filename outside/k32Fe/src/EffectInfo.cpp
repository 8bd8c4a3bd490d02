// The engine's description of its effects: block sizes, accepted types,
// flags and default blocks.

#include <array>
#include <cstring>

#include "Effects.h"
#include "k32Base/k32Base.h"

namespace k32fe {

namespace {

// Effects limited to this type can count on three channels; TelevisionSafe, behind Ntsc and Pal,
// steps through its rows on that basis.
constexpr int kColour = IMGTYPE_RGB24;
// Effects that average or blend need real intensities. The mean of palette indexes 3 and 5 is 4,
// which may be an unrelated colour.
constexpr int kAny = IMGTYPE_RGB24 | IMGTYPE_GREY8;
// Effects that only move pixels also take palette pictures and 1-bit ones.
constexpr int kMoves = kAny | IMGTYPE_INDEX8 | IMGTYPE_INDEX4 | IMGTYPE_BILEVEL;

// InfoOf looks entries up by position, so their order must follow the K32FE_ effect numbers used
// in WriteDefaults. Inserting or moving a row without changing the numbers would pair an effect
// with another's function and block size. A row too few still compiles and leaves a zeroed entry
// at the end.
const std::array<EffectInfo, K32FE_EFFECT_COUNT> kInfo = {{
    {sizeof(AddNoiseOptions), kAny, 0, 0, AddNoise},
    {sizeof(AverageOptions), kAny, 0, 0, Average},
    {sizeof(BlurOptions), kAny, 0, 0, Blur},
    {sizeof(CoolOptions), kColour, 0, 0, Cool},
    {sizeof(CustomFilterOptions), kAny, 0, 0, CustomFilter},
    {sizeof(PlainOptions), kAny, 0, 0, Despeckle},
    {sizeof(EmphasizeEdgeOptions), kAny, 0, 0, EmphasizeEdge},
    {sizeof(EmbossOptions), kAny, 0, 0, Emboss},
    {sizeof(FacetOptions), kAny, 0, 0, Facet},
    {sizeof(FatOptions), kMoves, 0, 0, Fat},
    {sizeof(PlainOptions), kAny, 0, 0, FindEdge},
    {sizeof(GaussianBlurOptions), kAny, 0, K32FE_FLAG_ACTION_EX, GaussianBlur},
    {sizeof(MosaicOptions), kAny, 0, 0, Mosaic},
    {sizeof(MotionBlurOptions), kAny, 0, K32FE_FLAG_ACTION_EX, MotionBlur},
    {sizeof(PinchOptions), kMoves, 0, 0, Pinch},
    {sizeof(PunchOptions), kMoves, 0, 0, Punch},
    {sizeof(PuzzleOptions), kAny, 0, 0, Puzzle},
    {sizeof(RippleOptions), kMoves, 0, 0, Ripple},
    {sizeof(SharpenOptions), kAny, 0, 0, Sharpen},
    {sizeof(SphereOptions), kAny, 0, 0, Sphere},
    {sizeof(ThinOptions), kMoves, 0, 0, Thin},
    {sizeof(TileOptions), kAny, 0, 0, Tile},
    {sizeof(CustomEffectOptions), kAny, 0, 0, CustomMapper},
    {sizeof(WarpingOptions), kMoves, 0, 0, Warping},
    {sizeof(WatercolorOptions), kAny, 0, 0, Watercolor},
    {sizeof(WhirlpoolOptions), kMoves, 0, 0, Whirlpool},
    {sizeof(BlastOptions), kAny, 0, 0, Blast},
    {sizeof(StaggerOptions), kMoves, 0, 0, Stagger},
    {sizeof(WindyOptions), kAny, 0, 0, Windy},
    {sizeof(WarmOptions), kColour, 0, 0, Warm},
    {sizeof(PlainOptions), kColour, 0, 0, Ntsc},
    {sizeof(PlainOptions), kAny, 0, 0, RemoveMoire},
    {sizeof(PlainOptions), kColour, 0, 0, Pal},
    {sizeof(UnsharpMaskOptions), kAny, 0, 0, Unsharp},
    {sizeof(DuotoneOptions), kAny, 0, 0, TwoColor},
    {sizeof(PlainOptions), kAny, 0, 0, Monochrome},
}};

// The number of bytes copied comes from T, not from the table, so `out` must have room for the
// type built in the matching case. T has to be trivially copyable for memcpy to be valid.
template <class T>
void Put(void* out, const T& block) {
  std::memcpy(out, &block, sizeof block);
}

}  // namespace

// The index isn't checked and must lie from 0 to K32FE_EFFECT_COUNT - 1. The reference points into
// a constant table and stays good for the whole run.
const EffectInfo& InfoOf(int index) { return kInfo[static_cast<size_t>(index)]; }

// Effects that share a case also share a block type here, so their option structs must keep the
// same layout and size. If one of them gains a field, it needs a case of its own.
void WriteDefaults(int index, void* out) {
  switch (index) {
    case K32FE_ADD_NOISE: return Put(out, AddNoiseOptions{K32FE_TAG_ADD_NOISE, 0, 20, 0});
    case K32FE_AVERAGE: return Put(out, AverageOptions{3});
    case K32FE_BLUR: return Put(out, BlurOptions{2});
    case K32FE_COOL: return Put(out, CoolOptions{K32FE_COOL_BLUE, 6});
    case K32FE_CUSTOM_FILTER: {
      // A mild sharpening kernel: the centre against its four neighbours.
      CustomFilterOptions o{};
      o.nDivisor = 1;
      // The kernel is stored row by row, five to a row: 12 is the centre, 7 and 17 lie above and
      // below it, 11 and 13 at its sides. The remaining weights stay zero from the empty braces.
      o.nKernel[7] = o.nKernel[11] = o.nKernel[13] = o.nKernel[17] = -1;
      // The weights sum to 5 - 4 = 1, so with divisor 1 flat areas keep their brightness: 5 * 100
      // - 4 * 100 = 100.
      o.nKernel[12] = 5;
      return Put(out, o);
    }
    case K32FE_EMPHASIZE_EDGE: return Put(out, EmphasizeEdgeOptions{2});
    case K32FE_EMBOSS: return Put(out, EmbossOptions{3, 2, 0x808080});
    case K32FE_FACET: return Put(out, FacetOptions{K32FE_TAG_2999, 10, 20, 0});
    case K32FE_FAT:
    case K32FE_THIN: return Put(out, FatOptions{0, 6});
    case K32FE_GAUSSIAN_BLUR: return Put(out, GaussianBlurOptions{K32FE_TAG_GAUSSIAN, 20, 0, 0});
    case K32FE_MOSAIC: return Put(out, MosaicOptions{8, 8, 1});
    case K32FE_MOTION_BLUR: return Put(out, MotionBlurOptions{20, 0, K32FE_MOTION_CAMERA_SHAKE, 0});
    case K32FE_PINCH:
    case K32FE_PUNCH: return Put(out, PinchOptions{50, 0});
    case K32FE_PUZZLE: return Put(out, PuzzleOptions{K32FE_TAG_2999, 20, 0xFFFFFF, 0});
    case K32FE_RIPPLE: return Put(out, RippleOptions{100, 1, 0});
    case K32FE_SHARPEN: return Put(out, SharpenOptions{K32FE_TAG_SHARPEN, 20, 0, 1});
    case K32FE_SPHERE: return Put(out, SphereOptions{1});
    case K32FE_TILE: return Put(out, TileOptions{K32FE_TAG_2999, 20, 20, 0xFFFFFF, 0});
    case K32FE_CUSTOM_MAPPER: {
      CustomEffectOptions o{};
      // Despite its name, this field receives the tag constant, not the size of the block.
      o.nSize = K32FE_TAG_CUSTOM_MAPPER;
      o.bShowPoints = 1;
      o.nPoints = 5;
      // An identity curve: CustomMapper returns the picture unchanged until the curve is edited.
      for (int i = 0; i < 256; ++i) o.curve[i] = static_cast<uint8_t>(i);
      // Integer division places the five points at 0, 63, 127, 191 and 255, all on the identity
      // line, so they agree with the curve above.
      for (int i = 0; i < 5; ++i) o.points[i] = {i * 255 / 4, i * 255 / 4};
      return Put(out, o);
    }
    case K32FE_WARPING: return Put(out, WarpingOptions{1, 1});
    case K32FE_WATERCOLOR: return Put(out, WatercolorOptions{0, 50});
    case K32FE_WHIRLPOOL: return Put(out, WhirlpoolOptions{180, 0});
    case K32FE_BLAST:
    case K32FE_WINDY: return Put(out, BlastOptions{K32FE_TAG_2999, 0, 1, 20, 0});
    // Stagger works out its reach from the picture's width and reads no length, so the value that
    // is 20 for Blast and Windy is 0 here.
    case K32FE_STAGGER: return Put(out, BlastOptions{K32FE_TAG_2999, 0, 1, 0, 0});
    case K32FE_WARM: return Put(out, WarmOptions{K32FE_WARM_RED, 6});
    case K32FE_UNSHARP: return Put(out, UnsharpMaskOptions{K32FE_TAG_2999, 20, 100, 0});
    case K32FE_TWO_COLOR:
      // With red in the low byte, as TwoColor reads colours, these run from a dark brown (128, 64,
      // 32) to a pale cream (255, 224, 192).
      return Put(out, DuotoneOptions{K32FE_TAG_TWO_COLOR, 0x204080, 0, 0xC0E0FF, 255, 1, 0, 1, 30, -1});
    // Serves the effects that have no settings of their own, and also any unknown index, which
    // still gets a PlainOptions written to `out`.
    default: return Put(out, PlainOptions{0});
  }
}

}  // namespace k32fe
