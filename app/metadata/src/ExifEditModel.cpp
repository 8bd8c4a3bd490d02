/*
 * Holds the model behind an editor for a photo's shooting data. LoadShootingData turns EXIF values
 * into texts and flags, with defaults for those that are absent, and KeepShootingData checks the
 * edited set and puts it back into the EXIF object. Given the set as first shown, it leaves the
 * tags of unchanged values alone. The formatters round, so they and the parsers are not exact
 * inverses. Saving the file is left to the caller.
 */
#include "metadata/ExifEditModel.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "VmbExif/VmbExif.h"

namespace metadata {

namespace {

constexpr ExifChoice kMetering[] = {
    {0, 28701, "Unknown"}, {1, 28702, "Average"}, {2, 28703, "Center Weighted Average"},
    {3, 28704, "Spot"},    {4, 28705, "Multi Spot"}, {5, 28706, "Pattern"},
    {6, 28707, "Partial"}, {255, 28708, "Other"},
};

// The values have gaps, so a position in the list is not the EXIF value: 17 stands at index 12.
// ChoiceIndex does the conversion.
constexpr ExifChoice kLight[] = {
    {0, 28801, "Unknown"},
    {1, 28802, "Daylight"},
    {2, 28803, "Fluorescent"},
    {3, 28804, "Tungsten(incandescentlight)"},
    {4, 28805, "Flash"},
    {9, 28806, "Fine weather"},
    {10, 28807, "Cloudy weather"},
    {11, 28808, "Shade"},
    {12, 28809, "Daylight fluorescent"},
    {13, 28810, "Day white fluorescent"},
    {14, 28811, "Cool white fluorescent"},
    {15, 28812, "White fluorescent"},
    {17, 28813, "Standard light A"},
    {18, 28814, "Standard light B"},
    {19, 28815, "Standard light C"},
    {20, 28816, "D55"},
    {21, 28817, "D65"},
    {22, 28818, "D75"},
    {23, 28819, "D50"},
    {24, 28820, "ISO studio tungsten"},
    {255, 28821, "Other light source"},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole text as one decimal number ("+" allowed in front).
bool ParseNumber(std::string_view text, double& value) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign, which FormatExposureBias writes.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "1.5s" fails, as do infinity and NaN. value may have been
  // changed even then, so callers have to look at the result.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string Printf(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

std::span<const ExifChoice> MeteringModeChoices() { return kMetering; }
std::span<const ExifChoice> LightSourceChoices() { return kLight; }

int ChoiceIndex(std::span<const ExifChoice> list, WORD value) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].value == value) return static_cast<int>(i);
  // An unlisted value falls back to the first entry, "Unknown" in both tables.
  return 0;
}

std::string FormatExposureTime(double seconds) {
  // 0.004 gives "1/250". The denominator is rounded, so 0.3 shows as "1/3" and would not parse
  // back to the same number.
  if (seconds > 0 && seconds < 0.5) return Printf("1/%.0f", 1.0 / seconds);
  return Printf("%.1f", seconds);
}

// Takes a fraction or a plain number: "1/250" gives 0.004. Both parts must be above zero, which
// also rules out a division by zero, and seconds is left alone on failure.
bool ParseExposureTime(std::string_view text, double& seconds) {
  const size_t slash = text.find('/');
  double a = 0, b = 0;
  if (slash != std::string_view::npos) {
    if (!ParseNumber(text.substr(0, slash), a) || !ParseNumber(text.substr(slash + 1), b) || b <= 0 || a <= 0)
      return false;
    seconds = a / b;
    return true;
  }
  if (!ParseNumber(text, a) || a <= 0) return false;
  seconds = a;
  return true;
}

std::string FormatFNumber(double f) { return Printf("%.1f", f); }

bool ParseFNumber(std::string_view text, double& f) {
  double v = 0;
  if (!ParseNumber(text, v) || v <= 0) return false;
  f = v;
  return true;
}

std::string FormatExposureBias(double ev) {
  // -0.04 rounds to "-0.0"; it shows as no bias.
  std::string s = Printf("%.1f", ev);
  if (s == "-0.0") s = "0.0";
  // Values that are not negative get a plus sign, so 0.33 reads "+0.3" and zero reads "+0.0".
  return s.front() == '-' ? s : "+" + s;
}

// Unreadable text counts as no bias, which is why KeepShootingData has no error for it.
double ParseExposureBias(std::string_view text) {
  double v = 0;
  return ParseNumber(text, v) ? v : 0.0;
}

// Drops folders from the right until the path fits, counting in bytes. A name of 21 with its slash
// leaves 47 - 21 = 26 for the folder, which is then cut back to its last whole component; with the
// three dots the result is at most 50.
std::string ShortenPathForDisplay(const std::string& path) {
  constexpr size_t kLimit = 50;
  if (path.size() <= kLimit) return path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash);  // keeps its '/'
  // A path without a slash is itself the name and longer than the limit, so it skips this branch
  // and slash is valid inside.
  if (name.size() <= kLimit) {
    std::string folder = path.substr(0, slash);
    const size_t keep = name.size() < 47 ? 47 - name.size() : 0;
    folder.resize(std::min(folder.size(), keep));
    const size_t cut = folder.rfind('/');
    folder.resize(cut == std::string::npos ? 0 : cut + 1);
    return folder + "..." + name;
  }
  // A name that is too long keeps its last 40 bytes behind an 8-byte lead, 48 in all.
  return "/.../..." + name.substr(name.size() - 40);
}

ShootingData LoadShootingData(CVmbExifObj& exif, const SYSTEMTIME& now) {
  ShootingData d;
  double v = 0;
  d.hasExposure = exif.fnGetInfo_ExposureTime(v);
  d.exposureText = FormatExposureTime(d.hasExposure ? v : 0.0);
  v = 8.0;
  d.hasFNumber = exif.fnGetInfo_FNumber(v);
  // The default is given again here because v is not relied on after a failed read.
  d.fNumberText = FormatFNumber(d.hasFNumber ? v : 8.0);
  v = 0;
  d.hasBias = exif.fnGetInfo_ExposureBias(v);
  d.biasText = FormatExposureBias(d.hasBias ? v : 0.0);
  int flash = 0;
  d.hasFlash = exif.fnGetInfo_IsFlashOn(flash);
  d.flashOn = d.hasFlash && flash != 0;
  SYSTEMTIME taken{};
  // Date and time come from one EXIF value, so both flags start out equal; without it both fields
  // show now.
  d.hasDate = d.hasTime = exif.fnGetInfo_PictureTakenDate(taken);
  d.date = d.time = d.hasDate ? taken : now;
  WORD w = 0;
  d.hasIso = exif.fnGetInfo_ISOSpeedRatings(w);
  d.iso = d.hasIso ? w : 100;
  w = 0;
  d.hasMetering = exif.fnGetInfo_MeteringMode(w);
  d.metering = d.hasMetering ? w : 0;
  w = 0;
  d.hasLight = exif.fnGetInfo_LightSource(w);
  d.light = d.hasLight ? w : 0;
  return d;
}

// All checks run before the first change, so a returned error leaves exif as it was. Without
// shown, nothing counts as unchanged and each value is either written or removed.
ShootingDataError KeepShootingData(const ShootingData& d, CVmbExifObj& exif, const ShootingData* shown) {
  double exposure = 0, f = 0;
  if (d.hasExposure && !ParseExposureTime(d.exposureText, exposure)) return ShootingDataError::ExposureTime;
  if (d.hasFNumber && !ParseFNumber(d.fNumberText, f)) return ShootingDataError::FNumber;
  if (d.hasIso && (d.iso < kIsoMin || d.iso > kIsoMax)) return ShootingDataError::Iso;

  auto drop = [&](std::initializer_list<int> tags) {
    for (int tag : tags) exif.fnDelInfo(tag, EXIF_TAG_ANY);
  };
  auto sameTime = [](const SYSTEMTIME& a, const SYSTEMTIME& b, bool date) {
    return date ? a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay
                : a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond;
  };
  // Whether a value stands as it was read: then its tags stay untouched.
  const ShootingData* s = shown;
  // Texts are compared rather than numbers: a stored 0.3 shown as "1/3" and left alone keeps its
  // exact value instead of becoming 0.3333. Two absent values match whatever their default texts
  // say.
  const bool keepExposure = s && s->hasExposure == d.hasExposure && (!d.hasExposure || s->exposureText == d.exposureText);
  const bool keepFNumber = s && s->hasFNumber == d.hasFNumber && (!d.hasFNumber || s->fNumberText == d.fNumberText);
  const bool keepBias = s && s->hasBias == d.hasBias && (!d.hasBias || s->biasText == d.biasText);
  const bool keepFlash = s && s->hasFlash == d.hasFlash && (!d.hasFlash || s->flashOn == d.flashOn);
  const bool keepDate = s && s->hasDate == d.hasDate &&
                        (!d.hasDate || (sameTime(s->date, d.date, true) && sameTime(s->time, d.time, false)));
  const bool keepIso = s && s->hasIso == d.hasIso && (!d.hasIso || s->iso == d.iso);
  const bool keepMetering = s && s->hasMetering == d.hasMetering && (!d.hasMetering || s->metering == d.metering);
  const bool keepLight = s && s->hasLight == d.hasLight && (!d.hasLight || s->light == d.light);

  if (!keepExposure && d.hasExposure) {
    exif.fnSetInfo_ExposureTime(exposure);
  } else if (!keepExposure) {
    // The exposure is also recorded as a shutter speed, so both tags go; one left behind would
    // still state the removed value. The f-number and aperture below are paired likewise.
    drop({kTagExposureTime, kTagShutterSpeed});
  }
  if (!keepFNumber && d.hasFNumber) {
    exif.fnSetInfo_FNumber(f);
  } else if (!keepFNumber) {
    drop({kTagFNumber, kTagAperture});
  }
  if (!keepBias && d.hasBias) {
    exif.fnSetInfo_ExposureBias(ParseExposureBias(d.biasText));
  } else if (!keepBias) {
    drop({kTagExposureBias});
  }
  if (!keepFlash && d.hasFlash) {
    exif.fnSetInfo_IsFlashOn(d.flashOn ? 1 : 0);
  } else if (!keepFlash) {
    drop({kTagFlash});
  }
  if (!keepDate && d.hasDate) {
    // The day comes from one field and the clock time from the other; they are merged into a
    // single timestamp with whole seconds.
    SYSTEMTIME t = d.date;
    t.wHour = d.time.wHour;
    t.wMinute = d.time.wMinute;
    t.wSecond = d.time.wSecond;
    t.wMilliseconds = 0;
    exif.fnSetInfo_DateTimeOriginal(t);
  } else if (!keepDate) {
    drop({kTagDateTimeOriginal});
  }
  if (!keepIso && d.hasIso) {
    exif.fnSetInfo_ISOSpeedRatings(static_cast<WORD>(d.iso));
  } else if (!keepIso) {
    drop({kTagIsoSpeed});
  }
  if (!keepMetering && d.hasMetering) {
    exif.fnSetInfo_MeteringMode(d.metering);
  } else if (!keepMetering) {
    drop({kTagMeteringMode});
  }
  if (!keepLight && d.hasLight) {
    exif.fnSetInfo_LightSource(d.light);
  } else if (!keepLight) {
    drop({kTagLightSource});
  }
  return ShootingDataError::None;
}

}  // namespace metadata
