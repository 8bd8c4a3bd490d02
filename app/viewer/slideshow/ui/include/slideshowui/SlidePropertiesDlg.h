#pragma once
// The slide properties dialog: the caption, the duration and the narration
// of the order pane's picture slides. It works on a copy of every slide:
// with one slide selected the user walks through the show (first, previous,
// next, last) and edits each; with several selected it edits one set of
// values (at the start index) that the caller applies to them all.
// Narrations are recorded and played through CNarrationDevice; a recording
// becomes a WAV file named after the picture ("<picture>.WAV") when no file
// was named.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/timer.h>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "slideshow/SlideEntry.h"
#include "slideshowui/NarrationDevice.h"

class CSlidePropertiesDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::SlidePropertiesDialog;
  // Controls.
  static constexpr int kPath = res::Vmb_Res::SlidePropertiesDialog::Path;
  static constexpr int kPreview = res::Vmb_Res::SlidePropertiesDialog::Preview;
  static constexpr int kCaption = res::Vmb_Res::SlidePropertiesDialog::Caption;
  static constexpr int kSeconds = res::Vmb_Res::SlidePropertiesDialog::Edit542;
  static constexpr int kSpin = res::Vmb_Res::SlidePropertiesDialog::Spin;
  static constexpr int kDurationDefault = res::Vmb_Res::SlidePropertiesDialog::ShowsDefaultRadio;
  static constexpr int kDurationSeconds = res::Vmb_Res::SlidePropertiesDialog::SecondsRadio;
  static constexpr int kDurationNarration = res::Vmb_Res::SlidePropertiesDialog::DurationNarration;
  static constexpr int kHasNarration = res::Vmb_Res::SlidePropertiesDialog::HasNarration;
  static constexpr int kSourceExif = res::Vmb_Res::SlidePropertiesDialog::SourceExif;
  static constexpr int kSourceFile = res::Vmb_Res::SlidePropertiesDialog::SourceFile;
  static constexpr int kSourceRecording = res::Vmb_Res::SlidePropertiesDialog::SourceRecording;
  static constexpr int kNarrationPath = res::Vmb_Res::SlidePropertiesDialog::NarrationPath;
  static constexpr int kBrowse = res::Vmb_Res::SlidePropertiesDialog::Browse;
  static constexpr int kRecord = res::Vmb_Res::SlidePropertiesDialog::Record;
  static constexpr int kStop = res::Vmb_Res::SlidePropertiesDialog::Stop;
  static constexpr int kPlay = res::Vmb_Res::SlidePropertiesDialog::Play;
  static constexpr int kVolume = res::Vmb_Res::SlidePropertiesDialog::Volume;
  static constexpr int kPosition = res::Vmb_Res::SlidePropertiesDialog::Position;
  static constexpr int kCaptionLabel = res::Vmb_Res::SlidePropertiesDialog::CaptionLabel;
  static constexpr int kFileLabel = res::Vmb_Res::SlidePropertiesDialog::FileLabel;
  static constexpr int kPositionLabel = res::Vmb_Res::SlidePropertiesDialog::PositionLabel;
  static constexpr int kFirst = res::Vmb_Res::SlidePropertiesDialog::First;
  static constexpr int kPrevious = res::Vmb_Res::SlidePropertiesDialog::Previous;
  static constexpr int kNext = res::Vmb_Res::SlidePropertiesDialog::Next;
  static constexpr int kLast = res::Vmb_Res::SlidePropertiesDialog::Last;
  // Modes.
  static constexpr int kModeNormal = 0, kModeRecord = 1, kModePlay = 2;
  // Texts.
  static constexpr UINT kTextAudioFilter = res::Vmb_Res::text::AudioFilter;
  static constexpr UINT kMsgNotWavExtension = res::Vmb_Res::text::NotWavExtension;   // Yes/No
  static constexpr UINT kMsgReplaceFile = res::Vmb_Res::text::ReplaceFile;       // Yes/No/Cancel, path
  static constexpr UINT kMsgCannotWrite = res::Vmb_Res::text::CannotOpen;       // path
  static constexpr UINT kMsgNoRecording = res::Vmb_Res::text::NoRecording;
  static constexpr UINT kMsgNoNarrationFile = res::Vmb_Res::text::NoNarrationFile;
  static constexpr UINT kMsgNarrationMissing = res::Vmb_Res::text::NarrationMissing;
  static constexpr UINT kMsgDeleteOldRecording = res::Vmb_Res::text::DeleteOldRecording;  // Yes/No/Cancel, path
  static constexpr UINT kMsgCannotDelete = res::Vmb_Res::text::DeleteFailed;        // path

  explicit CSlidePropertiesDlg(wxWindow* parent = nullptr);
  ~CSlidePropertiesDlg() override;

  void SetItems(std::vector<slideshow::SLIDEENTRY> items, int start, bool multi, int mode);
  const std::vector<slideshow::SLIDEENTRY>& Items() const { return m_items; }
  int CurrentIndex() const { return m_index; }

  // Questions and messages (a message box by default); tests answer them.
  using AskFn = std::function<int(UINT id, UINT style, const std::string& arg)>;
  void SetAsk(AskFn ask) { m_ask = std::move(ask); }

  // The name a recording gets when the slide names no file.
  static std::string RecordingName(const std::string& picture) { return picture + ".WAV"; }
  // "mm:ss/mm:ss" of a position and a length in milliseconds.
  static std::string PositionText(int64_t positionMs, int64_t lengthMs);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void LoadNarration(bool extract);
  // 1 when the dialog may leave the current slide.
  int CommitNarration();
  void UpdateControls(bool focus);

 private:
  slideshow::SLIDEENTRY& Current() { return m_items[size_t(m_index)]; }
  bool IsBusy() const { return m_device.GetState() != slideshowui::CNarrationDevice::kIdle; }
  bool CanPlayLoaded() const;
  void TakeFields();
  void GoTo(int index);
  void OnDuration(int id);
  void OnSource(int id);
  void OnNarrationFlag();
  void OnBrowse();
  void OnSecondsChanged();
  void OnSecondsLeft();
  void OnRecord();
  void OnStop();
  void OnPlay();
  void OnVolume();
  void OnTimer();
  void RefreshPosition();
  void PaintPreview(wxWindow* frame);
  const wxBitmap* PictureOf(int index, const wxSize& cell);
  void CleanUp();
  int Ask(UINT id, UINT style, const std::string& arg = {});

  std::vector<slideshow::SLIDEENTRY> m_items;
  int m_index = 0;
  bool m_multi = false;
  int m_mode = kModeNormal;
  int m_durationValue = 0;
  slideshowui::CNarrationDevice m_device;
  std::string m_loaded;  // the narration file of the current slide, "" for a new recording
  bool m_recorded = false, m_saved = false, m_changed = false, m_exifAudio = false;
  std::string m_tempExif, m_tempRecording;
  bool m_settingSeconds = false;
  wxTimer m_timer;
  AskFn m_ask;
  std::map<int, wxImage> m_pictures;
  std::map<int, wxBitmap> m_scaled;
};
