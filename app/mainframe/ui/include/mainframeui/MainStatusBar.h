#pragma once
// The main window's status bar: the message text, the details of the
// selected item, the rank of the current item, the loader's progress and,
// in the viewer, the prefetch indicator. Display mode 1 is the browser's
// pane set, 2 the viewer's, 0 a single wide message pane.

#include <functional>
#include <memory>
#include <string>

#include <wx/bitmap.h>

#include "platform/uiframe/StatusBar.h"

class wxStaticBitmap;
class CThemedButton;
class CUxTheme;

constexpr UINT kIdMainStatusBar = 59393;
constexpr int kIdStatusButton = 1110;
constexpr int kStatusButtonSide = 16;
constexpr int kRankPane = 2;
constexpr int kProgressPane = 3;  // progress (in the viewer, the zoom)
constexpr UINT kFirstRankIcon = 131;  // icons of ranks 1 to 3
constexpr UINT kBitmapPrefetchStrip = 88;

class CMainStatusBar : public CStatusBar {
 public:
  CMainStatusBar();
  ~CMainStatusBar() override;
  BOOL Create(CFrameWnd* frame);

  void SetDisplayMode(int mode);
  int GetDisplayMode() const { return m_displayMode; }
  void SetMessageText(const std::string& text);
  void RestoreMessageText();
  const std::string& GetMessageText() const { return m_message; }
  void SetRank(int rank);
  int GetRank() const { return m_rank; }
  void SetPrefetchDone(BOOL done);
  int GetPrefetchState() const { return m_prefetch; }
  CThemedButton* GetButton() const { return m_button; }
  // Widens pane `index` when `text` would not fit it in the bar's font
  // (a pane never narrows below its mode's width).
  void FitPaneToText(int index, const std::string& text);
  // The pane at a point of the bar (-1: none).
  int PaneAt(const wxPoint& pt) const;

  // A double click on pane `pane`; a click on the viewer's button.
  std::function<void(int pane)> m_onDoubleClick;
  std::function<void()> m_onButton;

 private:
  void ShowRank();
  void PlaceIndicator();
  void PlaceButton();

  std::string m_message;
  wxBitmap m_indicators;
  wxStaticBitmap* m_indicator = nullptr;
  std::unique_ptr<CUxTheme> m_theme;
  CThemedButton* m_button = nullptr;
  wxStaticBitmap* m_rankIcon = nullptr;
  HINSTANCE m_lib = nullptr;
  int m_displayMode = 0;
  int m_rank = 0;
  int m_prefetch = 1;
};
