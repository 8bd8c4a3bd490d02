#pragma once
// The main window's status bar: the message text, the details of the
// selected item, the rank of the current item, the loader's progress and,
// in the viewer, the prefetch indicator. Display mode 1 is the browser's
// pane set, 2 the viewer's, 0 a single wide message pane.

#include <string>

#include <wx/bitmap.h>

#include "platform/uiframe/StatusBar.h"

class wxStaticBitmap;

constexpr UINT kIdMainStatusBar = 59393;
constexpr UINT kBitmapPrefetchStrip = 88;

class CMainStatusBar : public CStatusBar {
 public:
  CMainStatusBar() = default;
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

 private:
  void ShowRank();
  void PlaceIndicator();

  std::string m_message;
  wxBitmap m_indicators;
  wxStaticBitmap* m_indicator = nullptr;
  int m_displayMode = 0;
  int m_rank = 0;
  int m_prefetch = 1;
};
