/*
 * Lets the user pick one of three sound qualities while a timer polls the ALSA capture device for
 * the level meter and a slider drives the mixer's capture volume. The constructor opens the input
 * first, the mixer only when that worked, and then starts the timer. Slider moves reach the mixer
 * at once, so on Cancel Finish writes the opening value back, and does so before CloseInput drops
 * the handles. A null m_pcm or m_volume marks a missing input or volume control, and the methods
 * check for it.
 */
#include "AudioQualityDialog.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdint>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "FrontEnd.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/FrontEndRules.h"

namespace vmbvideo::ui {

namespace {
constexpr int kAudioDialogId = 21005;
constexpr unsigned kMeterRate = 11025;
constexpr int kBlock = 256;  // samples a meter reading
constexpr int kMeterRange = 1024;
constexpr int kVolumeRange = 65535;
}  // namespace

// A quality outside 0..2 becomes 1 and not the nearest bound: 7 and -1 both select the middle
// button.
CveAudioQualityDialog::CveAudioQualityDialog(wxWindow* parent, int quality)
    : wxDialog(parent, kAudioDialogId, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::SoundQuality2))),
      m_quality(quality >= 0 && quality <= 2 ? quality : 1),
      m_timer(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; i < 3; ++i) {
    auto* radio = new wxRadioButton(this, kIdQualityFirst + i, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::CDQuality44_100Hz + unsigned(i))),
                                    wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    radio->SetValue(i == m_quality);
    sizer->Add(radio, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  }
  sizer->Add(new wxStaticText(this, kIdVolumeText, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::RecordingVolume))), 0, wxLEFT | wxTOP, 8);
  m_slider = new wxSlider(this, kIdVolume, 0, 0, kVolumeRange, wxDefaultPosition, wxSize(260, -1));
  sizer->Add(m_slider, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
  sizer->Add(new wxStaticText(this, kIdVolumeLabel, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::InputLevel))), 0, wxLEFT | wxTOP, 8);
  m_meter = new wxGauge(this, kIdLevel, kMeterRange, wxDefaultPosition, wxSize(260, 16));
  sizer->Add(m_meter, 0, wxALL | wxEXPAND, 8);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(sizer);

  OpenInput();
  if (m_pcm) OpenMixer();
  m_meter->SetValue(0);
  if (m_volume) {
    m_slider->SetValue(int(ReadVolume()));
  } else {
    m_slider->SetValue(32767);
    m_slider->Enable(false);
    FindWindow(kIdVolumeText)->Enable(false);
    FindWindow(kIdVolumeLabel)->Enable(false);
  }
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { m_quality = e.GetId() - kIdQualityFirst; });
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { WriteVolume(m_slider->GetValue()); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  // At 11025 Hz a 25 ms tick brings about 275 samples, roughly one block of 256.
  if (m_pcm) m_timer.Start(25);
}

CveAudioQualityDialog::~CveAudioQualityDialog() { CloseInput(); }

void CveAudioQualityDialog::OpenInput() {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return;
  // One channel of 8-bit samples makes a frame one byte, so OnTick's buffer holds exactly kBlock
  // frames. The last argument is the latency in microseconds, 0.2 s.
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kMeterRate, 1, 200000) < 0 ||
      snd_pcm_start(pcm) < 0) {
    snd_pcm_close(pcm);
    return;
  }
  m_pcm = pcm;
}

void CveAudioQualityDialog::OpenMixer() {
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return;
  if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return;
  }
  m_mixer = mixer;
  // The recording line's volume: the first element that has one.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
    if (snd_mixer_selem_is_active(e) && snd_mixer_selem_has_capture_volume(e)) {
      m_volume = e;
      break;
    }
  }
  // An empty range would make ReadVolume divide by zero, so such an element counts as none.
  if (!m_volume || snd_mixer_selem_get_capture_volume_range(m_volume, &m_min, &m_max) < 0 || m_max <= m_min) {
    m_volume = nullptr;
    return;
  }
  m_start = ReadVolume();
}

// Scales the front left channel to 0..65535: on a mixer range of 0..63, 21 gives 21 * 65535 / 63 =
// 21845.
long CveAudioQualityDialog::ReadVolume() const {
  long value = m_min;
  if (!m_volume || snd_mixer_selem_get_capture_volume(m_volume, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) return 0;
  return (value - m_min) * kVolumeRange / (m_max - m_min);
}

void CveAudioQualityDialog::WriteVolume(long value) {
  if (!m_volume) return;
  snd_mixer_selem_set_capture_volume_all(m_volume, m_min + value * (m_max - m_min) / kVolumeRange);
}

void CveAudioQualityDialog::OnTick() {
  if (!m_pcm) return;
  uint8_t samples[kBlock];
  // Reads until the device has no more, so no backlog builds up and the meter ends on the newest
  // full block; a shorter read leaves it unchanged.
  for (;;) {
    const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, samples, kBlock);
    if (got == -EAGAIN) return;
    if (got < 0) {
      // An overrun or a suspend can be recovered and reading goes on; an error that cannot ends
      // the metering for good.
      if (snd_pcm_recover(m_pcm, int(got), 1) < 0) {
        CloseInput();
        return;
      }
      continue;
    }
    if (got == kBlock) m_meter->SetValue(std::min(kMeterRange, InputLevel8(samples, size_t(got))));
  }
}

// Runs from Finish and again from the destructor; clearing each handle once closed makes the
// second call harmless.
void CveAudioQualityDialog::CloseInput() {
  m_timer.Stop();
  if (m_pcm) {
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
  }
  if (m_mixer) {
    snd_mixer_close(m_mixer);
    m_mixer = nullptr;
    // The element belongs to the mixer just closed, so its pointer must go too.
    m_volume = nullptr;
  }
}

void CveAudioQualityDialog::Finish(int result) {
  if (result == wxID_CANCEL && m_volume) WriteVolume(m_start);
  CloseInput();
  EndModal(result);
}

bool ShowAudioQualityDialog(HWND owner, int& quality) {
  CveAudioQualityDialog dialog(WindowOf(owner), quality);
  if (dialog.ShowModal() != wxID_OK) return false;
  quality = dialog.Quality();
  return true;
}

}  // namespace vmbvideo::ui
