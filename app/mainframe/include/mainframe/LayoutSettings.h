#pragma once
// How the main window looks: shown panes and bars, the window's place, the
// thumbnail list's sort and drawing, and the pane sizes of the alternate
// layouts. Kept in the settings store, section "Layout", one value per
// field. A plain value: copying it copies every field.

#include "platform/WinTypes.h"

class CLayoutSettings {
 public:
  static constexpr char kSection[] = "Layout";
  static constexpr int kMinThumbSide = 64;
  static constexpr int kDefaultThumbSide = 80;
  static constexpr int kColumnWidthLimit = 10000;
  static constexpr int kAlternateSizeLimit = 10000;
  static constexpr int kNotSet = -1;

  CLayoutSettings() = default;

  // Reads every field with its default, then keeps the window on a screen
  // of the given size and applies the limits.
  void Load(int screenWidth, int screenHeight);
  void Save() const;

  // The window-position rule: a rectangle off the screen (or without area)
  // becomes two thirds of the screen, centred, and the window maximised.
  void KeepOnScreen(int screenWidth, int screenHeight, bool rectGiven);
  void ApplyLimits();

  BOOL ShowTabContainer = 1;
  BOOL ShowPreview = 1;
  BOOL ShowSlideShow = 0;
  BOOL LeftColumnShown = 1;  // not stored
  BOOL ShowPreviewDlgBar = 1;
  RECT FrameRect{0, 0, 0, 0};
  BOOL Maximized = 0;
  int SortType = 0;
  int DispType = 0xFFFF;
  int DispFrame = 1;
  int ToolState = 4095;
  BOOL AdressBar = 1;
  BOOL BrowsDescBar = 1;
  BOOL ViewDescBar = 1;
  SIZE ThumbSize{kDefaultThumbSide, kDefaultThumbSide};
  BOOL Ascending = 1;
  int ListMode = 0;
  int InvertedThumbnailsMode = 0;
  int IconModeColumnWidth = kNotSet;
  int ReportModeNameColumnWidth = kNotSet;
  int ReportModeSizeColumnWidth = kNotSet;
  int ReportModeTypeColumnWidth = kNotSet;
  int ReportModeDateColumnWidth = kNotSet;
  int ReportModeDescColumnWidth = kNotSet;
  int AlternateMode = 0;
  int AlternateMode1_PreviewWidth = kNotSet;
  int AlternateMode1_FileViewWidth = kNotSet;
  int AlternateMode2_PreviewHeight = kNotSet;
  int AlternateMode2_FileViewHeight = kNotSet;
};
