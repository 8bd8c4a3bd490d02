#pragma once
// The preview's picture panel: hands the file to the embedded viewer, which
// decodes it on its own thread inside the information window, keeps the
// thumbnail loader paused until the decoding ends, offers the zoom slider
// and buttons, forwards turning and editing to the main window and plays a
// picture's sound note.

#include "preview/MediaPlayer.h"
#include "previewui/PreviewPanel.h"
#include "viewer/ImagePanelLogic.h"

class CImagePreviewPanel : public CPreviewPanel {
 public:
  static constexpr UINT_PTR kSoundTimer = 1103;

  explicit CImagePreviewPanel(CPreviewPane* pane);
  ~CImagePreviewPanel() override;

  bool Create() override;
  void Reset() override;
  void SetFile(const char* path) override;
  void OnRangeCommand(int id) override;
  void Stop(int wait) override;
  void Resume() override;
  void Tenth() override { ClearView(); }
  void ClearView();
  void UpdateZoomControls(bool setSlider);

  bool Editable() const { return m_editable; }
  const std::string& SoundNote() const { return m_soundPath; }
  int Pending() const { return m_decode.Pending(); }
  bool Suspended() const { return m_decode.Suspended(); }
  preview::CMediaPlayer& SoundPlayer() { return m_sound; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnCommand(UINT id) override;
  void OnPanelSize() override;
  void OnPanelShown(bool shown) override;
  void OnSlider(int position) override;

 private:
  void OpenView(const std::string& file);
  void PlaySoundNote();
  void StopSound();
  void SetZoomText(double factor);
  void SetButton(UINT id, bool enabled, bool checked = false);
  void EditPicture(UINT id);

  bool m_editable = true;
  preview::CMediaPlayer m_sound;
  UINT_PTR m_timer = 0;
  std::string m_tempSound;
  std::string m_soundPath;
  viewer::CPreviewDecodeTracker m_decode;
  bool m_soundButtonShown = true;
};
