#include "print/PageSetup.h"

#include <cstdio>
#include <cstdlib>

#include "print/PrintGeometry.h"
#include "settings/SettingsStore.h"

namespace {

constexpr char kLeft[] = "Left";
constexpr char kTop[] = "Top";
constexpr char kRight[] = "Right";
constexpr char kBottom[] = "Bottom";
constexpr char kEnableHeader[] = "EnableHeader";
constexpr char kHeader[] = "Header";
constexpr char kEnableFooter[] = "EnableFooter";
constexpr char kFooter[] = "Footer";

// The page must keep more than this beyond its two margins, in tenths of a
// millimetre.
constexpr long kLeastPrintableTenthsMm = 300;

double ReadMargin(const CSettingsStore& store, const char* section, const char* key) {
  const std::string text = store.GetString(section, key, "");
  return std::strtod(text.c_str(), nullptr);
}

void WriteMargin(const CSettingsStore& store, const char* section, const char* key, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  store.WriteString(section, key, text);
}

}  // namespace

PAGESETUP ReadPageSetup(const char* section) {
  CSettingsStore store;
  PAGESETUP s;
  s.left = ReadMargin(store, section, kLeft);
  s.top = ReadMargin(store, section, kTop);
  s.right = ReadMargin(store, section, kRight);
  s.bottom = ReadMargin(store, section, kBottom);
  s.enableHeader = store.GetInt(section, kEnableHeader, 0) != 0;
  s.header = store.GetString(section, kHeader, "");
  s.enableFooter = store.GetInt(section, kEnableFooter, 0) != 0;
  s.footer = store.GetString(section, kFooter, "");
  return s;
}

void WritePageSetup(const PAGESETUP& s, const char* section) {
  CSettingsStore store;
  WriteMargin(store, section, kLeft, s.left);
  WriteMargin(store, section, kTop, s.top);
  WriteMargin(store, section, kRight, s.right);
  WriteMargin(store, section, kBottom, s.bottom);
  store.WriteInt(section, kEnableHeader, s.enableHeader ? 1 : 0);
  store.WriteString(section, kHeader, s.header.c_str());
  store.WriteInt(section, kEnableFooter, s.enableFooter ? 1 : 0);
  store.WriteString(section, kFooter, s.footer.c_str());
}

bool PageMarginsFit(const PAGESETUP& s, int horzSizeMm, int vertSizeMm) {
  const double across = (s.left + s.right) * 254;
  const double down = (s.top + s.bottom) * 254;
  return 10.0 * horzSizeMm - kLeastPrintableTenthsMm > across &&
         10.0 * vertSizeMm - kLeastPrintableTenthsMm > down;
}

std::string FormatHeaderDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[128];
  const size_t n = std::strftime(text, sizeof text, "%B %d, %Y", &local);
  return std::string(text, n);
}

namespace {
void ReplaceAll(std::string& text, std::string_view macro, const std::string& value) {
  size_t at = 0;
  while ((at = text.find(macro, at)) != std::string::npos) {
    text.replace(at, macro.size(), value);
    at += value.size();
  }
}
}  // namespace

std::string FormatHeaderFooter(std::string_view text, const HeaderFooterValues& v) {
  std::string out(text);
  ReplaceAll(out, "&p", v.folderPath);
  ReplaceAll(out, "&h", v.today);
  ReplaceAll(out, "&c", std::to_string(v.count));
  ReplaceAll(out, "&n", std::to_string(v.page));
  ReplaceAll(out, "&s", std::to_string(v.lastPage));
  return out;
}

HeaderFooterBands LayoutHeaderFooter(const RECT& drawingRect, const PAGESETUP& setup, int dpiX,
                                     int dpiY, int lineHeight, bool hasTitle) {
  dpiX = printgeo::DpiOrFallback(dpiX);
  dpiY = printgeo::DpiOrFallback(dpiY);
  HeaderFooterBands b;
  RECT a = drawingRect;
  a.left += static_cast<LONG>(setup.left * dpiX);
  a.top += static_cast<LONG>(setup.top * dpiY);
  a.right -= static_cast<LONG>(setup.right * dpiX);
  a.bottom -= static_cast<LONG>(setup.bottom * dpiY);
  b.pageArea = a;
  const LONG band = 2 * lineHeight;
  if (setup.enableHeader && !setup.header.empty()) {
    b.drawHeader = true;
    b.header = RECT{a.left, a.top, a.right, a.top + band};
    a.top += band;
  }
  if (hasTitle) {
    b.drawTitle = true;
    b.title = RECT{a.left, a.top, a.right, a.top + band};
    a.top += band;
  }
  if (setup.enableFooter && !setup.footer.empty()) {
    b.drawFooter = true;
    b.footer = RECT{a.left, a.bottom - band, a.right, a.bottom};
    a.bottom -= band;
  }
  b.content = a;
  return b;
}
