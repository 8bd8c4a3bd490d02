/*
 * Loads the layout of the main window from the settings store and writes it back. Load reads each
 * value with a default, then repairs what cannot be used: KeepOnScreen replaces an unusable frame
 * rectangle, and ApplyLimits corrects thumbnail sides, column widths and pane sizes. Save writes
 * the members as they stand, without checking them, so limits take effect at the next Load. Both
 * use the same section and key names, and a key renamed in one must be renamed in the other.
 */
#include "mainframe/LayoutSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/SettingsStore.h"

namespace {

// Reads up to `count` integers separated by commas; answers how many were read.
int ReadInts(const std::string& text, int* out, int count) {
  const char* p = text.c_str();
  int n = 0;
  while (n < count) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // No number here, so the text ends or is malformed. For "10 , 20,x" the loop stores 10 and 20,
    // stops at the x and returns 2; the slots of out that were not reached keep what the caller
    // put there.
    if (end == p) break;
    out[n++] = static_cast<int>(v);
    p = end;
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

// A value out of range is not moved to the nearest bound but dropped. kNotSet itself comes out
// unchanged, whether it lies inside the range or not.
int ClampOrNotSet(int v, int low, int high) {
  return v < low || v > high ? CLayoutSettings::kNotSet : v;
}

}  // namespace

void CLayoutSettings::Load(int screenWidth, int screenHeight) {
  CSettingsStore store;
  const char* s = kSection;
  ShowTabContainer = store.GetInt(s, "ShowTabContainer", 1);
  ShowPreview = store.GetInt(s, "ShowPreview", 1);
  ShowPreviewDlgBar = store.GetInt(s, "ShowPreviewDlgBar", 1);
  ShowSlideShow = store.GetInt(s, "ShowSlideShow", 0);
  // Not read from the store, and not written by Save: each Load starts with the column shown.
  LeftColumnShown = 1;
  const std::string rectText = store.GetString(s, "FrameRect", "");
  // Starts from the present rectangle, as a short text replaces only its first numbers: "10,20"
  // changes left and top and leaves right and bottom.
  int r[4] = {FrameRect.left, FrameRect.top, FrameRect.right, FrameRect.bottom};
  const int got = ReadInts(rectText, r, 4);
  FrameRect = RECT{r[0], r[1], r[2], r[3]};
  Maximized = store.GetInt(s, "Maximized", 0);
  // Has to follow the reading of Maximized, which it overwrites when it replaces the rectangle. A
  // text without a leading number counts as no rectangle at all.
  KeepOnScreen(screenWidth, screenHeight, !rectText.empty() && got > 0);

  SortType = store.GetInt(s, "SortType", 0);
  DispType = store.GetInt(s, "DispType", 0xFFFF);
  DispFrame = store.GetInt(s, "DispFrame", 1);
  ToolState = store.GetInt(s, "ToolState", 4095);
  AdressBar = store.GetInt(s, "AdressBar", 1);
  BrowsDescBar = store.GetInt(s, "BrowsDescBar", 1);
  ViewDescBar = store.GetInt(s, "ViewDescBar", 1);
  const std::string thumbText = store.GetString(s, "ThumbSize", "");
  // Both sides start at the default, so a stored "120" sets the width and leaves the height at
  // kDefaultThumbSide.
  int t[2] = {kDefaultThumbSide, kDefaultThumbSide};
  if (!thumbText.empty()) ReadInts(thumbText, t, 2);
  ThumbSize = SIZE{t[0], t[1]};
  Ascending = store.GetInt(s, "Ascending", 1);
  ListMode = store.GetInt(s, "ListMode", 0);
  InvertedThumbnailsMode = store.GetInt(s, "InvertedThumbnailsMode", 0);
  IconModeColumnWidth = store.GetInt(s, "IconModeColumnWidth", kNotSet);
  ReportModeNameColumnWidth = store.GetInt(s, "ReportModeNameColumnWidth", kNotSet);
  ReportModeSizeColumnWidth = store.GetInt(s, "ReportModeSizeColumnWidth", kNotSet);
  ReportModeTypeColumnWidth = store.GetInt(s, "ReportModeTypeColumnWidth", kNotSet);
  ReportModeDateColumnWidth = store.GetInt(s, "ReportModeDateColumnWidth", kNotSet);
  ReportModeDescColumnWidth = store.GetInt(s, "ReportModeDescColumnWidth", kNotSet);
  AlternateMode = store.GetInt(s, "AlternateMode", 0);
  AlternateMode1_PreviewWidth = store.GetInt(s, "AlternateMode1_PreviewWidth", kNotSet);
  AlternateMode1_FileViewWidth = store.GetInt(s, "AlternateMode1_FileViewWidth", kNotSet);
  AlternateMode2_PreviewHeight = store.GetInt(s, "AlternateMode2_PreviewHeight", kNotSet);
  AlternateMode2_FileViewHeight = store.GetInt(s, "AlternateMode2_FileViewHeight", kNotSet);
  // Comes last, since it works on the members that the lines above have filled.
  ApplyLimits();
}

void CLayoutSettings::KeepOnScreen(int screenWidth, int screenHeight, bool rectGiven) {
  const RECT& r = FrameRect;
  // A rectangle without area cannot be shown either; it is replaced too.
  const bool offScreen = r.left < 0 || r.left >= screenWidth || r.top < 0 || r.top >= screenHeight ||
                         r.right <= r.left || r.bottom <= r.top;
  // Only the top left corner has to lie on the screen; the right and bottom edges may run past it.
  if (rectGiven && !offScreen) return;
  // Two thirds of the screen, centred. For 1920 x 1080 this gives 1280 x 720 at 320, 180, so the
  // rectangle is {320, 180, 1600, 900}. The division comes first and drops the remainder: 1000
  // gives 666.
  const int w = screenWidth / 3 * 2;
  const int h = screenHeight / 3 * 2;
  int x = (screenWidth - w) / 2;
  int y = (screenHeight - h) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  FrameRect = RECT{x, y, x + w, y + h};
  Maximized = 1;
}

void CLayoutSettings::ApplyLimits() {
  // Thumbnail sides, unlike the widths below, are raised to the minimum, as they have no unset
  // state here.
  if (ThumbSize.cx < kMinThumbSide) ThumbSize.cx = kMinThumbSide;
  if (ThumbSize.cy < kMinThumbSide) ThumbSize.cy = kMinThumbSide;
  // Negative widths down to -kColumnWidthLimit are kept, whereas the pane sizes further down must
  // not be below 0.
  for (int* w : {&IconModeColumnWidth, &ReportModeNameColumnWidth, &ReportModeSizeColumnWidth,
                 &ReportModeTypeColumnWidth, &ReportModeDateColumnWidth, &ReportModeDescColumnWidth}) {
    *w = ClampOrNotSet(*w, -kColumnWidthLimit, kColumnWidthLimit);
  }
  for (int* v : {&AlternateMode1_PreviewWidth, &AlternateMode1_FileViewWidth,
                 &AlternateMode2_PreviewHeight, &AlternateMode2_FileViewHeight}) {
    *v = ClampOrNotSet(*v, 0, kAlternateSizeLimit);
  }
}

void CLayoutSettings::Save() const {
  CSettingsStore store;
  const char* s = kSection;
  store.WriteInt(s, "ShowTabContainer", ShowTabContainer);
  store.WriteInt(s, "ShowPreview", ShowPreview);
  store.WriteInt(s, "ShowSlideShow", ShowSlideShow);
  store.WriteInt(s, "ShowPreviewDlgBar", ShowPreviewDlgBar);
  // Room enough for four numbers: at most 11 characters each, three commas and the closing zero
  // make 48.
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(FrameRect.left),
                static_cast<int>(FrameRect.top), static_cast<int>(FrameRect.right),
                static_cast<int>(FrameRect.bottom));
  store.WriteString(s, "FrameRect", text);
  store.WriteInt(s, "Maximized", Maximized);
  store.WriteInt(s, "SortType", SortType);
  store.WriteInt(s, "DispType", DispType);
  store.WriteInt(s, "DispFrame", DispFrame);
  store.WriteInt(s, "ToolState", ToolState);
  store.WriteInt(s, "AdressBar", AdressBar);
  store.WriteInt(s, "BrowsDescBar", BrowsDescBar);
  store.WriteInt(s, "ViewDescBar", ViewDescBar);
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(ThumbSize.cx), static_cast<int>(ThumbSize.cy));
  store.WriteString(s, "ThumbSize", text);
  store.WriteInt(s, "Ascending", Ascending);
  store.WriteInt(s, "ListMode", ListMode);
  store.WriteInt(s, "InvertedThumbnailsMode", InvertedThumbnailsMode);
  store.WriteInt(s, "IconModeColumnWidth", IconModeColumnWidth);
  store.WriteInt(s, "ReportModeNameColumnWidth", ReportModeNameColumnWidth);
  store.WriteInt(s, "ReportModeSizeColumnWidth", ReportModeSizeColumnWidth);
  store.WriteInt(s, "ReportModeTypeColumnWidth", ReportModeTypeColumnWidth);
  store.WriteInt(s, "ReportModeDateColumnWidth", ReportModeDateColumnWidth);
  store.WriteInt(s, "ReportModeDescColumnWidth", ReportModeDescColumnWidth);
  store.WriteInt(s, "AlternateMode", AlternateMode);
  store.WriteInt(s, "AlternateMode1_PreviewWidth", AlternateMode1_PreviewWidth);
  store.WriteInt(s, "AlternateMode1_FileViewWidth", AlternateMode1_FileViewWidth);
  store.WriteInt(s, "AlternateMode2_PreviewHeight", AlternateMode2_PreviewHeight);
  store.WriteInt(s, "AlternateMode2_FileViewHeight", AlternateMode2_FileViewHeight);
}
