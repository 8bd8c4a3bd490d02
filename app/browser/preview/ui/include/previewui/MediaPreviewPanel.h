/*
 * Builds a video panel around one media player and derives the sound panel from it. The two differ
 * through virtual hooks: PlayWindow names the window for the player's output, and OpenedLoop sets
 * the player's loop state. Panel commands, slider events and a position timer all work on the same
 * m_player.
 */
#pragma once
// The preview's video and sound panels: play the item in focus with the
// media toolbar, a position slider and a time text.

#include "preview/MediaPlayer.h"
#include "previewui/PreviewPanel.h"

class CVideoPreviewPanel : public CPreviewPanel {
 public:
  static constexpr UINT_PTR kPositionTimer = 1102;

  explicit CVideoPreviewPanel(CPreviewPane* pane, int kind = kPanelVideo);
  ~CVideoPreviewPanel() override;

  bool Create() override;
  void SetFile(const char* path) override;
  void Suspend(int arg) override;
  void Tenth() override;  // Play
  // Passes the id on as a WM_COMMAND message to the panel itself, so a range command enters by the
  // same door as a button.
  void OnRangeCommand(int id) override { SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }
  void StopPlayer(int) { m_player.Stop(); }

  preview::CMediaPlayer& Player() { return m_player; }
  // The timer's id doubles as the running flag, so zero has to mean that no timer is set.
  bool TimerRunning() const { return m_timer != 0; }
  // The loop state the next video starts with.
  static bool& LoopDefault();

  void OnSliderPress() override;
  void OnSliderDrag() override;
  void OnSliderRelease() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnCommand(UINT id) override;
  void OnPanelSize() override;
  void OnPanelShown(bool shown) override;
  virtual wxWindow* PlayWindow() { return m_info; }
  virtual void OpenedLoop() { m_player.SetLoop(LoopDefault()); }
  void LayoutVideo();
  void UpdatePosition(bool setSlider);
  void UpdateButtons();
  void EnableControls(bool on);
  void SeekToSlider();
  void KillPositionTimer();

  preview::CMediaPlayer m_player;
  UINT_PTR m_timer = 0;
  bool m_wasPlaying = false;
  std::string m_shown;
};

class CAudioPreviewPanel : public CVideoPreviewPanel {
 public:
  explicit CAudioPreviewPanel(CPreviewPane* pane);
  bool Create() override;
  void SetFile(const char* path) override;
  int OnUpdatePanelCommand(CCmdUI* ui) override;

 protected:
  wxWindow* PlayWindow() override { return m_playWnd; }
  // Sound ignores LoopDefault, so a loop chosen for videos does not carry over.
  void OpenedLoop() override { m_player.SetLoop(false); }

 private:
  wxWindow* m_playWnd = nullptr;
};
