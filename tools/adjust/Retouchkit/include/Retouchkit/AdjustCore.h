#pragma once
// The Adjust Image tool's logic without a display: the basic-editing
// option block, the adjustment history file and its records, the panels'
// arithmetic (rotation steps, the hue and saturation change, the crop
// rectangle's edits and ratios, the preview fit, number fields).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

namespace retouch {

// ---- The basic-editing tool's option block (312 bytes) ----
constexpr int kBasicOptionSize = 312;
constexpr char kBasicEditingProgId[] = "VMB85.BasicEditing";

struct BasicOptions {
  int32_t resolutionX = 96;
  int32_t resolutionY = 96;
  int32_t clipboardSource = 0;
  double clipValueA = 1.0;
  double clipValueB = 1.0;
  int32_t clipValueC = 0;
  int32_t clipValueD = 0;
};

// false (nothing changed) for a null block or a size other than 312.
bool ReadBasicOption(const void* block, BasicOptions& options);
// Writes size, tag and the fields; the reserved bytes stay as they were.
bool WriteBasicOption(void* block, const BasicOptions& options);

// Screen resolution in dots per inch as pixels per metre (96 gives 3779).
int32_t DpiToPixelsPerMetre(int dpi);

// ---- The adjustment history ----
constexpr int kHistoryHeaderSize = 1080;
constexpr int kHistoryRecordSize = 1072;
constexpr int kHistoryStateSize = 1064;
constexpr int kTabCount = 9;
enum Tab : int32_t {
  kTabRotate = 0, kTabCrop, kTabBrightness, kTabColourBalance, kTabHueSat, kTabFocus, kTabTone,
  kTabTwoColour, kTabArtistic
};

struct HistoryRecord {
  int32_t tab = 0;
  std::array<uint8_t, kHistoryStateSize> state{};
};

// The file in the user's data folder.
std::filesystem::path HistoryPath();

// Writes header and records through a temporary file and a rename, so a
// reader never sees half a file. An empty history is written too (count 0):
// a confirmed run without adjustments must not replay an older one.
bool SaveHistory(const std::filesystem::path& path, const std::vector<HistoryRecord>& records,
                 int32_t currentTab);

// Reads the file and hands each whole record to `replay` in order (tabs
// outside 0-8 are skipped). false when there is no file, the header cannot
// be read, or a count does not match the file's length (such a file is
// deleted); a record cut short is never handed on. false too, at once, when
// `replay` fails a record.
bool LoadHistory(const std::filesystem::path& path,
                 const std::function<bool(const HistoryRecord&)>& replay);

// ---- Rotate panel ----
// The rotate tool's option block: 288 bytes, mode at 264, angle at 272,
// fill colour at 280. Its bytes 264-287 are the history state.
constexpr int kRotateOptionSize = 288;
constexpr char kRotateProgId[] = "VMB85.Rotate";
constexpr char kRotateOptionTag[] = "VMB85.rotate";
constexpr int kRotateStateSize = 24;
std::array<uint8_t, kRotateOptionSize> RotateBlock(int32_t mode, double angle, uint32_t fillColour);
// A block from a recorded state; nullopt when the state is not sound.
std::optional<std::array<uint8_t, kRotateOptionSize>> RotateBlockFromState(const uint8_t* state);
// One press: +step (clockwise button) or -step, reduced into (-360, 360).
double StepAngle(double angle, double step, bool clockwise);

// ---- Hue and saturation panel ----
constexpr int kHueSatStateSize = 36;
struct HueSat {
  int32_t hue = 0;         // -180..180
  int32_t saturation = 0;  // -100..100
  int32_t level = 0;       // -100..100
};
std::array<uint8_t, kHueSatStateSize> HueSatState(const HueSat& h);
std::optional<HueSat> HueSatFromState(const uint8_t* state);
// Integer HSV to red, green, blue (s, v 0-255).
void HsvToRgb(int hue, int s, int v, uint8_t rgb[3]);
// Hue shift, saturation and value change of a 24-bit buffer; only
// selected pixels (mask byte non-zero) change when a mask is given. A new
// buffer on success.
bool ApplyHueSat(HBUF32 source, HBUF32 mask, const HueSat& h, HBUF32* result);
// The spectrum bar: one row of width w, hue i*360/w-180.
bool MakeSpectrum(int width, HBUF32* out);

// ---- Crop panel ----
constexpr int kCropStateSize = 80;
struct CropEdits {
  int x = 0, y = 0, width = 0, height = 0;
};
enum class CropField { kY = 0, kHeight = 1, kX = 2, kWidth = 3, kAll = 6 };
// Holds the edits inside a W x H picture after `which` was typed; ratio is
// width / height when keepRatio (a ratio <= 0 means no fixed ratio).
void EditCrop(CropEdits& e, CropField which, int W, int H, bool keepRatio, double ratio);
// A custom ratio text: "a/b", "a:b", "axb" (b/a), a decimal or a whole
// number. nullopt for anything else or a ratio that is not above 0.
struct Ratio {
  double value = 0;
  std::string text;
};
std::optional<Ratio> ParseRatio(const std::string& text);
struct BuiltInRatio {
  double value;
  const char* label;
};
extern const std::array<BuiltInRatio, 7> kBuiltInRatios;
// The crop state: mode 0 and the rectangle, then zeros.
std::array<uint8_t, kCropStateSize> CropState(const RECT& r);
// The rectangle of a recorded state, clipped to W x H; nullopt when the
// mode is not 0 or nothing of it is left.
std::optional<RECT> CropRectFromState(const uint8_t* state, int W, int H);

// ---- Dialog services ----
struct PreviewFit {
  int width, height;
  float scaleX, scaleY;
};
PreviewFit FitPreview(int w, int h, int maxWidth, int maxHeight);
// A number field's text: `separator` is the decimal separator. Sets
// loneMinus for a text that is exactly "-".
bool ParseNumber(const std::string& text, char separator, bool allowDecimal, double* value,
                 bool* loneMinus);

// What a number field's changed text asks for (only its first 5
// characters count): store the value, leave the field as it is (a lone
// minus or an empty field while the user is still typing, when the field
// allows that), or complain with the bounds and show the last good value.
enum class FieldCheck { kStore, kLeave, kComplain };
struct FieldResult {
  FieldCheck what = FieldCheck::kLeave;
  double value = 0;
  bool minusZero = false;  // "-0": the field is to show "0"
};
FieldResult CheckNumberField(const std::string& text, char separator, double min, double max, bool allowDecimal,
                             bool complainEmpty, bool complainLoneMinus);

}  // namespace retouch
