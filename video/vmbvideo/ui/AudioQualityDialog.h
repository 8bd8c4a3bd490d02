#pragma once
// The sound quality of video captures, with a live input level and the
// recording volume of the sound input. The input is read only to drive the
// meter; what it records is dropped.

#include <wx/dialog.h>
#include <wx/timer.h>

#include "platform/WinTypes.h"

class wxGauge;
class wxSlider;
struct _snd_pcm;
struct _snd_mixer;
struct _snd_mixer_elem;

namespace vmbvideo::ui {

enum : int {
  kIdQualityFirst = 501,  // 501..503: quality 0..2
  kIdVolumeText = 601,
  kIdVolumeLabel = 602,
  kIdVolume = 641,
  kIdLevel = 721,
};

class CveAudioQualityDialog : public wxDialog {
 public:
  CveAudioQualityDialog(wxWindow* parent, int quality);
  ~CveAudioQualityDialog() override;

  int Quality() const { return m_quality; }
  bool HasInput() const { return m_pcm != nullptr; }
  bool HasVolume() const { return m_volume != nullptr; }
  wxGauge* Meter() const { return m_meter; }
  wxSlider* Volume() const { return m_slider; }

 private:
  void OpenInput();
  void OpenMixer();
  void CloseInput();
  void OnTick();
  long ReadVolume() const;
  void WriteVolume(long value);
  void Finish(int result);

  int m_quality = 1;
  ::_snd_pcm* m_pcm = nullptr;
  ::_snd_mixer* m_mixer = nullptr;
  ::_snd_mixer_elem* m_volume = nullptr;
  long m_min = 0, m_max = 0, m_start = 0;
  wxTimer m_timer;
  wxGauge* m_meter = nullptr;
  wxSlider* m_slider = nullptr;
};

// The audio dialog the capture manager shows: true on OK with the chosen
// quality in `quality`.
bool ShowAudioQualityDialog(HWND owner, int& quality);

}  // namespace vmbvideo::ui
