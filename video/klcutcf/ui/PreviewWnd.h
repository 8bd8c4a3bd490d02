#pragma once
// The right-hand panel of the trim dialog: the video at the current
// position, the mark bar over the position slider, the time code, and the
// transport buttons. Positions are time-base frames of the trim document;
// the video library works in file frames.
#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "klcutcf/Clip.h"
#include "platform/ui/MessageTarget.h"

namespace klcutcf {
class CCutDocument;
class CMarkEditor;
}  // namespace klcutcf

namespace klcutcf::ui {

class CCutDialog;
class CTimeCodeCtrl;
class CuSlider;
class CuButtonEx;

enum PreviewId {
  kIdPreview = 5990,
  kIdMarkBar = 5991,
  kIdStepBack = 5992,
  kIdStepForward = 5993,
  kIdPlayRange = 5994,
  kIdStop = 5995,
  kIdPrevMark = 5996,
  kIdPrevFrame = 5997,
  kIdNextFrame = 5998,
  kIdNextMark = 5999,
  kIdPlayClips = 6000,
  kIdAudio = 6001,
  kIdMarkIn = 6002,
  kIdMarkOut = 6003,
  kIdSlider = 6004,
  kIdTimeCode = 6005,
};

// The clips of the document as coloured bands over the slider's range and
// the pending mark.
class CMarkBar : public wxWindow {
 public:
  CMarkBar(wxWindow* parent, const CCutDocument& document);
  void SetPending(int position);

 private:
  void OnPaint();
  int XOf(int frame, int left, int width) const;
  const CCutDocument& m_document;
  int m_pending = -1;
  bool m_blinkLit = true;
  wxTimer m_blink;
};

class CuPreviewWnd : public wxPanel, public platform::ui::MessageTarget {
 public:
  CuPreviewWnd(CCutDialog& dialog, CCutDocument& document, CMarkEditor& editor, const wxRect& rect);
  ~CuPreviewWnd() override;

  void LoadDocument();
  void Unload();
  // Moves to n (ignored outside the range or while disabled); `show`
  // repaints the picture.
  void SetPosition(int n, bool show = true);
  int Position() const { return m_pos; }
  // -1 nothing loaded, 0 stopped, 1 playing, 2 paused.
  int PlayState() const { return m_playState; }
  bool IsPlayingClips() const { return m_playState == 1 && m_currentClip >= 0; }
  void Command(int id, int position = -1);
  // A key the dialog forwards; true when it was used.
  bool OnKey(int keyCode);
  void Stop(bool showStart);
  void Pause();
  void UpdatePlayButtons();
  void EnableControls(bool enable);
  void ShowPendingMarker(int position);
  void ShowProgress(int percent);
  void RefreshMarks();
  // Frees the frame reader of the picture (the dialog closes).
  void CloseReader();
  CTimeCodeCtrl* TimeCode() const { return m_timeCode; }
  CuSlider* Slider() const { return m_slider; }
  wxWindow* Surface() const { return m_surface; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void PlayRange();
  void PlayClips();
  void PlayFrom(int position, int first, int last);
  void StepBy(int direction);
  void JogTo(int n);
  void OnTimer();
  void OnLastFrame();
  void PaintSurface(wxDC& dc);

  CCutDialog& m_dialog;
  CCutDocument& m_document;
  CMarkEditor& m_editor;
  wxWindow* m_surface = nullptr;
  std::unique_ptr<platform::ui::MessageTarget> m_surfaceTarget;
  CMarkBar* m_markBar = nullptr;
  CuSlider* m_slider = nullptr;
  CTimeCodeCtrl* m_timeCode = nullptr;
  CuButtonEx* m_playRange = nullptr;
  CuButtonEx* m_playClips = nullptr;
  std::vector<CuButtonEx*> m_buttons;
  wxTimer m_timer;
  std::unique_ptr<CesFrameReader> m_reader;
  int m_pos = 0;
  int m_start = 0;
  int m_end = 0;
  int m_playState = -1;
  int m_currentClip = -1;
  bool m_rangePlay = false;
  bool m_enabled = true;
  int m_audio = 0;
};

}  // namespace klcutcf::ui
