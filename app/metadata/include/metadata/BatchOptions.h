#pragma once
// The options of the batch resize and convert command, kept in memory while
// the program runs, and the tables and small rules that the options dialog
// and the engine share: colour modes, resolution and aspect presets, the
// custom aspect text, the target long side and the output resolution.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace metadata {

// One picture of a run: its name in the listed folder (or a full path when
// the run works on paths), its kind, and for a shortcut the target's path.
struct BatchItem {
  std::string name;
  int kind = 1;  // 1: an image
  bool shortcut = false;
  std::string target;
};
constexpr int kBatchKindImage = 1;

// Naming and destination modes.
constexpr int kDestBesideSource = 0;
constexpr int kDestFolder = 1;

struct BATCHOPTIONS {
  std::string folderPath;        // the listed folder of the items
  std::vector<BatchItem> items;  // the pictures of the current run
  int format = -1;               // output format id; -1 keeps each file's own
  int colourMode = -1;           // output colour mode code; -1 keeps each file's own
  int sizeValue = 100;           // pixels (1 to 5000) or a percentage (1 to 100)
  BOOL resize = FALSE;
  BOOL sizeIsPercent = TRUE;
  std::string destFolder;        // destination of mode 1
  BOOL deleteOriginals = FALSE;  // sources to the trash after success (mode 1)
  int resolutionChoice = -1;     // -1, 0 to 3, or 255 (custom)
  int resolution = 96;           // pixels per unit written into every output
  int resolutionUnit = 0;        // 0 per inch, 1 per centimetre
  int aspectChoice = -1;         // -1 (no cut), 0 to 6, or 255 (custom)
  float aspectRatio = 1.5f;      // width / height of the cut
  std::string customAspectText = "4:3";
  int anchor = 4;                // 0 top left ... 4 centre ... 8 bottom right
  std::string prefix;
  std::string suffix;
  BOOL overwrite = FALSE;        // mode 1: replace existing files
  BOOL stripExif = FALSE;
  int destMode = kDestFolder;
};

// The options of this run of the program.
BATCHOPTIONS& BatchOptions();

// Entries that mean "keep" or "custom" in the lists.
constexpr int kKeepEntry = -1;
constexpr int kCustomEntry = 255;
constexpr int kFirstPixelSize = 1, kLastPixelSize = 5000;
constexpr int kFirstPercent = 1, kLastPercent = 100;
constexpr int kFirstResolution = 1, kLastResolution = 32000;
constexpr int kDefaultAnchor = 4;

// Colour modes of the image buffers (their image type codes), the bit of
// each in a format's capability word, and the text of its list entry (0:
// not listed).
struct ColourModeRow {
  int code;
  unsigned capabilityBit;
  UINT label;
};
constexpr std::array<ColourModeRow, 7> kColourModes{{{64, 0x01, 25015},
                                                     {8, 0x02, 25016},
                                                     {4, 0x04, 25017},
                                                     {32, 0x08, 25018},
                                                     {16, 0x10, 25019},
                                                     {2, 0x20, 25020},
                                                     {1, 0x40, 0}}};
constexpr int kColourModeBilevel = 1;  // the mode pictures are never converted from
constexpr int kColourModeGreyMask = 32;
constexpr unsigned kCapabilityNotWritable = 0x800;

// The modes a format with that capability word offers, in list order (the
// listed ones only); and which of them the list selects: the last, or the
// one before it when the last is 32 (8-bit grey).
std::vector<int> ColourModesOf(unsigned capability);
int PreferredColourMode(const std::vector<int>& modes);
// The first mode the capability allows in the order 2, 16, 32, 4, 8, 64, 1;
// 0 when none.
int FirstWritableMode(unsigned capability);

struct ResolutionPreset {
  int id;
  int resolution;
  int unit;
  UINT label;
};
constexpr std::array<ResolutionPreset, 4> kResolutionPresets{
    {{0, 96, 0, 28321}, {1, 120, 0, 28322}, {2, 300, 0, 28323}, {3, 600, 0, 28324}}};
constexpr UINT kResolutionCustomLabel = 28325;
constexpr UINT kPerInchLabel = 28326, kPerCentimetreLabel = 28327;

struct AspectPreset {
  int id;
  float ratio;
  const char* name;
  UINT label;
};
constexpr std::array<AspectPreset, 7> kAspectPresets{{{0, 1.5f, "3:2", 28328},
                                                      {1, 1.0f, "1:1", 28329},
                                                      {2, 1.3333334f, "4:3", 28330},
                                                      {3, 1.25f, "5:4", 28331},
                                                      {4, 1.4f, "7:5", 28332},
                                                      {5, 1.7777778f, "16:9", 28333},
                                                      {6, 3.0f, "3:1", 28334}}};
constexpr UINT kAspectCustomLabel = 28335;
constexpr UINT kKeepLabel = 25024;

// A typed aspect: "L:R" and "L/R" give L / R, "LxR" gives R / L, a decimal
// number itself (written back as "%.5f"), a whole number itself. Nothing
// for a text that is none of these or whose numbers are not above 0.
struct CustomAspect {
  std::string text;  // the normalised text
  float ratio = 0;
};
std::optional<CustomAspect> ParseCustomAspect(std::string_view text);

// The long side a picture gets: with resize, long side x percent / 100 or
// the pixel size, never below 1; without, the long side itself.
int TargetLongSide(int longSide, const BATCHOPTIONS& options);

// The resolution written into every output, in pixels per inch x 10000
// (per centimetre turned into per inch first); clamped to what a 32-bit
// value holds.
LONG OutputResolution(const BATCHOPTIONS& options);

}  // namespace metadata
