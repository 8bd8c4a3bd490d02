#pragma once
// The month window of the media layout's browsing by date: a borderless,
// rounded, semi-transparent popup with a month of days (the days with
// photos marked), buttons to the previous and next date with photos, and
// Home/End for the previous and next month. Every change of month or day
// narrows the photo date source to that day or month (CDateNavigator).

#include <functional>
#include <memory>

#include <wx/dialog.h>

#include "mainframe/DateNavigator.h"

class CDateNavigatorWindow;
namespace metadata {
class CNoteAudio;
}

class CDateNavigatorPopup : public CDateNavigator {
 public:
  // The window and its controls are built in code: no resource table names them.
  static constexpr UINT kTemplate = 246;
  static constexpr int kPreviousDate = 582;
  static constexpr int kNextDate = 583;
  static constexpr char kIneffectiveSound[] = "ineffective.wav";

  CDateNavigatorPopup();
  ~CDateNavigatorPopup();
  // 0 when closed with Return or a double click, -1 otherwise.
  int Run(wxWindow* parent);
  // The window of the run in progress, null between runs.
  CDateNavigatorWindow* Window() const { return m_window; }
  // A jump that finds nothing: the resource library's "ineffective.wav"
  // (the desktop's bell when it cannot be played).
  void PlayIneffective();
  // Plays in place of the sound when set (tests).
  std::function<void()> m_ineffectiveSound;

 private:
  CDateNavigatorWindow* m_window = nullptr;
  std::unique_ptr<metadata::CNoteAudio> m_sound;
};

// The window of one run (named "CDateNavigatorPopup").
class CDateNavigatorWindow : public wxDialog {
 public:
  CDateNavigatorWindow(wxWindow* parent, CDateNavigatorPopup& owner);
  // A key press: true when it was the popup's own.
  bool HandleKey(UINT vk);
  // The day under the mouse (0: none), drawn framed.
  int HoverDay() const { return m_hoverDay; }
  // The mouse is at `point` (client coordinates; outside the window: none).
  void TrackHover(const wxPoint& point);

 private:
  void OnPaint(wxPaintEvent&);
  void OnClick(wxMouseEvent& e, bool twice);
  int DayAt(const wxPoint& point) const;
  wxRect TitleRect() const;
  wxRect DayRect(int day) const;
  int FirstColumn() const;
  CDateNavigatorPopup& m_owner;
  int m_hoverDay = 0;
};
