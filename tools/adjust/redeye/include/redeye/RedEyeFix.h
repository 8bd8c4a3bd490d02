#pragma once
// Red-eye removal, display-free: the option block of the red-eye plug-in,
// the search for a red pupil inside a box the user marked round an eye, and
// the correction that takes the red out of it. The correction desaturates
// and darkens only pixels that are themselves pupil-red, with a soft edge
// round the pupil, so skin, iris and the catchlight keep their colour.
// Pictures are 24-bit, red, green, blue in byte order, rows top first
// without padding.

#include <cstddef>
#include <cstdint>
#include <vector>

struct REDEYERECT {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive
  int32_t bottom;  // exclusive
};

constexpr int REDEYE_MAX_EYES = 2;

// The option block (80 bytes). The main program keeps the first 60 bytes in
// its settings, value by value, so those offsets never move.
struct REDEYEOPTION {
  int32_t nStrength;    // 0: how far a pupil is corrected, percent
  int32_t nTolerance;   // 4: how far a pupil's hue may be from the red looked for, degrees
  int32_t nDarken;      // 8: how far a corrected pupil goes to the pupil colour, percent
  int32_t nSoftEdge;    // 12: width of the soft edge, percent of the pupil's radius
  uint8_t srcRed;       // 16: the red looked for
  uint8_t srcGreen;     // 17
  uint8_t srcBlue;      // 18
  uint8_t dstRed;       // 19: the colour of a fully darkened pupil
  uint8_t dstGreen;     // 20
  uint8_t dstBlue;      // 21
  uint8_t reserved22[2];
  int32_t nEyes;        // 24: marked eyes, 0 to 2
  REDEYERECT eye[REDEYE_MAX_EYES];  // 28: the marked boxes in picture pixels
  int32_t reserved60[5];
};
static_assert(sizeof(REDEYEOPTION) == 80);
static_assert(offsetof(REDEYEOPTION, srcRed) == 16 && offsetof(REDEYEOPTION, dstBlue) == 21);
static_assert(offsetof(REDEYEOPTION, nEyes) == 24 && offsetof(REDEYEOPTION, eye) == 28);

constexpr int REDEYEOPTION_SIZE = static_cast<int>(sizeof(REDEYEOPTION));

void SetDefaultRedEyeOption(REDEYEOPTION* option);
// Brings every field into its range (a block may come from stored settings)
// and drops boxes that are empty once clipped to a width x height picture.
void ClampRedEyeOption(REDEYEOPTION& option, int width, int height);

// How much a pixel looks like a red pupil, 0 (not at all) to 1.
double PupilLikeness(const REDEYEOPTION& option, uint8_t r, uint8_t g, uint8_t b);

// The weight (0 to 1) of the correction for each pixel of `box`, row by
// row (box width x box height): the pupil found in the box, with its soft
// edge. All zero when the box holds no red pupil. `box` must lie inside the
// picture.
std::vector<float> PupilWeights(const REDEYEOPTION& option, const uint8_t* rgb, int width, int height,
                                const REDEYERECT& box);

// The box round the eye the user clicked at (x, y): the red pupil there with
// a margin, or a small box centred on the click when there is no red.
REDEYERECT EyeBoxAround(const REDEYEOPTION& option, const uint8_t* rgb, int width, int height, int x, int y);

// Corrects the marked eyes in place; answers the number of pixels changed.
size_t FixRedEyes(const REDEYEOPTION& option, uint8_t* rgb, int width, int height);
