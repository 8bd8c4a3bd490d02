#pragma once
// The logic of the EXIF edit dialog without a display: the shooting data of
// one picture as the page shows it (texts, present boxes, list choices), the
// texts of exposure times, F numbers and biases and their parsing, and the
// shortened path shown above the pages.

#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CVmbExifObj;

namespace metadata {

// EXIF tags removed when their value is left out.
constexpr int kTagExposureTime = 33434;
constexpr int kTagFNumber = 33437;
constexpr int kTagIsoSpeed = 34855;
constexpr int kTagDateTimeOriginal = 36867;
constexpr int kTagShutterSpeed = 37377;
constexpr int kTagAperture = 37378;
constexpr int kTagExposureBias = 37380;
constexpr int kTagMeteringMode = 37383;
constexpr int kTagLightSource = 37384;
constexpr int kTagFlash = 37385;

constexpr int kIsoMin = 1;
constexpr int kIsoMax = 20000;

// One entry of the metering mode or light source list: the EXIF value, the
// text id of its label and the built-in label.
struct ExifChoice {
  WORD value;
  UINT textId;
  const char* text;
};
std::span<const ExifChoice> MeteringModeChoices();
std::span<const ExifChoice> LightSourceChoices();
// The index of `value` in the list, 0 when it is not there.
int ChoiceIndex(std::span<const ExifChoice> list, WORD value);

// "1/250" below half a second, else one decimal ("0.5").
std::string FormatExposureTime(double seconds);
// "a/b" (b not 0) or one number, positive; false for anything else.
bool ParseExposureTime(std::string_view text, double& seconds);
std::string FormatFNumber(double f);                 // "8.0"
bool ParseFNumber(std::string_view text, double& f);  // a positive number
std::string FormatExposureBias(double ev);           // "+0.0", "-0.7"
double ParseExposureBias(std::string_view text);     // 0 for no number

// The path shortened to about 50 characters for the file line.
std::string ShortenPathForDisplay(const std::string& path);

// What the shooting data page shows of one picture.
struct ShootingData {
  bool hasExposure = false, hasFNumber = false, hasBias = false, hasFlash = false, hasDate = false,
       hasTime = false, hasIso = false, hasMetering = false, hasLight = false;
  std::string exposureText, fNumberText, biasText;
  bool flashOn = false;
  SYSTEMTIME date{}, time{};
  int iso = 100;
  WORD metering = 0, light = 0;
};

// Reads the values of a picture; a missing value takes its default (dates:
// `now`).
ShootingData LoadShootingData(CVmbExifObj& exif, const SYSTEMTIME& now);

enum class ShootingDataError { None, ExposureTime, FNumber, Iso };
// Checks every value first and, only when all are good, stores them in the
// object (values left out have their tags removed). With `shown` (what was
// read and shown), a value the user left as it was is not written again, so
// that the file keeps its own exact numbers rather than their rounded texts.
// The error names the control that gets the focus.
ShootingDataError KeepShootingData(const ShootingData& data, CVmbExifObj& exif,
                                   const ShootingData* shown = nullptr);

}  // namespace metadata
