/*
 * Does the arithmetic behind the crop wizard: it fits pictures and paper into panes, turns preview
 * rectangles into picture pixels and converts between pixels, inches and centimetres. Print sizes
 * pass through inches, where pixels / dpi * print scale is the size. The one piece of shared state
 * is the paper provider, which a mutex guards.
 */
#include "trimwiz/CropGeometry.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace trimwiz {

// Fits the longer side first and goes by the other if that still sticks out; it doesn't enlarge. A
// 4000 x 3000 picture in a 400 x 250 pane first gets 400 x 300, then 333 x 250. A side that would
// shrink to nothing stays 1 pixel.
SIZE FitPreview(int w, int h, int paneW, int paneH) {
  if (w <= paneW && h <= paneH) return SIZE{std::max(w, 1), std::max(h, 1)};
  long long pw, ph;
  if (w >= h) {
    pw = paneW;
    ph = static_cast<long long>(h) * paneW / w;
    if (ph > paneH) {
      pw = static_cast<long long>(paneH) * paneW / ph;
      ph = paneH;
    }
  } else {
    ph = paneH;
    pw = static_cast<long long>(w) * paneH / h;
    if (pw > paneW) {
      ph = static_cast<long long>(paneW) * paneH / pw;
      pw = paneW;
    }
  }
  return SIZE{static_cast<LONG>(std::max<long long>(pw, 1)),
              static_cast<LONG>(std::max<long long>(ph, 1))};
}

bool ClipToPicture(RECT& r, int width, int height) {
  r.left = std::clamp<LONG>(r.left, 0, width);
  r.top = std::clamp<LONG>(r.top, 0, height);
  r.right = std::clamp<LONG>(r.right, 0, width);
  r.bottom = std::clamp<LONG>(r.bottom, 0, height);
  return r.right > r.left && r.bottom > r.top;
}

// Divides each edge by the scale, takes off 0.5 and truncates: at scale 0.25, edge 100 becomes
// 399. With an extent, an edge lying on the preview's border maps to the picture's exact border,
// so a right edge of 400 on a picture 1600 wide gives 1600, not 1599.
RECT PreviewToPicture(RECT crop, double sx, double sy, int pw, int ph, const RECT* extent) {
  if (crop.right - crop.left <= 0) crop.right += 1;
  if (crop.bottom - crop.top <= 0) crop.bottom += 1;
  auto edge = [](LONG v, double scale, LONG previewEdge, bool onEdge, LONG pictureEdge) {
    if (onEdge && v == previewEdge) return pictureEdge;
    return static_cast<LONG>(v / scale - 0.5);  // truncated toward zero
  };
  RECT r;
  r.left = edge(crop.left, sx, extent ? extent->left : 0, extent, 0);
  r.top = edge(crop.top, sy, extent ? extent->top : 0, extent, 0);
  r.right = edge(crop.right, sx, extent ? extent->right : 0, extent, pw);
  r.bottom = edge(crop.bottom, sy, extent ? extent->bottom : 0, extent, ph);
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right - r.left > pw) r.right = r.left + pw;
  if (r.bottom - r.top > ph) r.bottom = r.top + ph;
  // Never a rectangle that reaches outside the picture.
  ClipToPicture(r, pw, ph);
  // Rounding can leave nothing: at scale 1, edges 0 and 1 both become 0. The rectangle is then
  // widened to one pixel inside the picture.
  if (r.right <= r.left && pw > 0) {
    r.left = std::min<LONG>(r.left, pw - 1);
    r.right = r.left + 1;
  }
  if (r.bottom <= r.top && ph > 0) {
    r.top = std::min<LONG>(r.top, ph - 1);
    r.bottom = r.top + 1;
  }
  return r;
}

std::string FormatSize(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2lf", value);
  return text;
}

double Round2(double value) { return std::strtod(FormatSize(value).c_str(), nullptr); }

double ToInches(double value, int unit) {
  return unit == kUnitCm ? value * 0.39370078740157477 : value;
}

double FromInches(double inches, int unit) { return unit == kUnitCm ? inches * 2.54 : inches; }

double ConvertUnit(double value, int fromUnit, int toUnit) {
  if (fromUnit == toUnit) return value;
  return FromInches(ToInches(value, fromUnit), toUnit);
}

double LeastSize(int unit) { return unit == kUnitCm ? 0.25 : 0.1; }

// Taking off 0.005 inch before rounding to two decimals rounds an inch size down: 500 pixels at
// 300 dpi are 1.6667, shown as 1.66 where plain rounding gives 1.67.
double PrintSize(double pixels, int dpi, double printScale, int unit) {
  if (dpi <= 0) dpi = 96;
  return Round2(FromInches(pixels / dpi * printScale - 0.005, unit));
}

int SizeToPixels(double value, int unit, int dpi) {
  return static_cast<int>(ToInches(value, unit) * dpi);
}

// Finds the pixels needed for a print size: 5 inches at print scale 2 and 300 dpi give 2.5 * 300 =
// 750. The least answer is 1, so a resample has a size to work with.
int PrintTargetPixels(double value, double printScale, int unit, int dpi) {
  if (printScale <= 0) printScale = 1.0;
  const int pixels = static_cast<int>(ToInches(value / printScale, unit) * dpi + 0.5);
  return std::max(pixels, 1);
}

// The lower limits in the text repeat those of LeastSize, so both have to change together.
std::string RangeText(int unit, double maximum) {
  return std::string(unit == kUnitCm ? "(0.25.. " : "(0.10.. ") + FormatSize(maximum) + ")";
}

// Tells an unfinished entry from a wrong one: "0." may go on to "0.5", and "0.2" is below the
// least centimetre size but begins "0.25".
bool IsPartialSize(const std::string& text, int unit) {
  return text == "0" || text == "0." || (unit == kUnitCm && text == "0.2");
}

int UnitFromLocale() {
  locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return kUnitInch;
  // 1 metric, 2 US customary.
  const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
  // The item is a single byte holding the number itself, not a digit character.
  const int measurement = value ? static_cast<unsigned char>(value[0]) : 0;
  freelocale(loc);
  return measurement == 1 ? kUnitCm : kUnitInch;
}

// There are 254 tenths of a millimetre to the inch, so 2970 gives 11.69.
double TenthMmToInches(int tenths) { return tenths * 0.003937007874015748; }

namespace {
std::mutex g_paperLock;
PaperProvider g_paper;
}  // namespace

void SetDefaultPaperProvider(PaperProvider provider) {
  std::lock_guard lock(g_paperLock);
  g_paper = std::move(provider);
}

PaperInfo DefaultPrinterPaper() {
  PaperProvider provider;
  {
    // The provider is copied under the lock and called outside it, so it may take its time or set
    // a new provider without a deadlock.
    std::lock_guard lock(g_paperLock);
    provider = g_paper;
  }
  PaperInfo paper;
  if (!provider || !provider(paper)) return kA4Paper;
  // The wizard adds the code to a string id to find the paper's name; codes from 256 up fall back
  // to 0 while the size is kept.
  if (paper.code >= 256) paper.code = 0;
  if (paper.widthTenthMm <= 0 || paper.heightTenthMm <= 0) return kA4Paper;
  return paper;
}

// Unlike FitPreview this also enlarges, as paper comes in inches. A sheet of 8.27 x 11.69 in an
// area of 300 x 400 becomes 282 x 400. Paper without a size gives 0 x 0.
SIZE FitPaper(double pw, double ph, int aw, int ah) {
  SIZE s{0, 0};
  if (pw <= 0 || ph <= 0) return s;
  if (ph > pw) {
    s.cy = ah;
    s.cx = static_cast<LONG>(ah / ph * pw);
    if (s.cx > aw) {
      s.cx = aw;
      s.cy = static_cast<LONG>(aw / pw * ph);
    }
  } else {
    s.cx = aw;
    s.cy = static_cast<LONG>(aw / pw * ph);
    if (s.cy > ah) {
      s.cy = ah;
      s.cx = static_cast<LONG>(ah / ph * pw);
    }
  }
  return s;
}

}  // namespace trimwiz
